/*
 * Turns one message body from the client into framed answers appended to server->output.
 * lsp_server_handle reads the body, lsp_server_handle_message sorts it by kind, and route finds
 * the method's row in the table, asks admitted whether the lifecycle allows it, lets read_request
 * resolve the document, position or range, and switches to a handler. The handlers share the
 * lsp_server: its lifecycle flags, the position encoding settled by initialize, and the open
 * documents by URI. Open and change parse the text and then publish its diagnostics; the requests
 * answer from that kept document. A request is answered by a result or an error, a faulty
 * notification by a line on standard error.
 */
#include "lsp_server.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "answer_json.h"
#include "code_actions.h"
#include "completion.h"
#include "document_highlight.h"
#include "format_edits.h"
#include "hover.h"
#include "json_rpc.h"
#include "range_json.h"
#include "selection_range.h"
#include "semantic_tokens.h"
#include "text_escape.h"

lsp_server lsp_server_start() {
    // The values follow the order of lsp_server's fields. UTF-16 is the protocol's default
    // encoding and holds until initialize finds that the client offers UTF-8.
    return {false, false, false, ENCODING_UTF16, false, {}, message_output_start()};
}

int lsp_server_status(const lsp_server* server) { return server->shut_down ? 0 : 1; }

// The documents are released one by one before the map drops them, as did_close does for a single
// one. The lifecycle flags are left alone, so lsp_server_status still gives the right exit status
// afterwards.
void lsp_server_release(lsp_server* server) {
    for (auto& entry : server->documents) text_document_release(&entry.second);
    server->documents.clear();
    message_output_release(&server->output);
}

// One row a method, by value; the test beside it checks each row's place.
static const method_fact methods[] = {
    {METHOD_INITIALIZE, "initialize", true, NEED_NOTHING, false},
    {METHOD_INITIALIZED, "initialized", false, NEED_NOTHING, false},
    {METHOD_SHUTDOWN, "shutdown", true, NEED_NOTHING, false},
    {METHOD_EXIT, "exit", false, NEED_NOTHING, false},
    {METHOD_DID_OPEN, "textDocument/didOpen", false, NEED_NOTHING, false},
    {METHOD_DID_CHANGE, "textDocument/didChange", false, NEED_NOTHING, false},
    {METHOD_DID_CLOSE, "textDocument/didClose", false, NEED_NOTHING, false},
    {METHOD_SEMANTIC_TOKENS, "textDocument/semanticTokens/full", true, NEED_DOCUMENT, false},
    {METHOD_DOCUMENT_SYMBOL, "textDocument/documentSymbol", true, NEED_DOCUMENT, true},
    {METHOD_FOLDING_RANGE, "textDocument/foldingRange", true, NEED_DOCUMENT, true},
    {METHOD_SELECTION_RANGE, "textDocument/selectionRange", true, NEED_DOCUMENT, false},
    {METHOD_DOCUMENT_HIGHLIGHT, "textDocument/documentHighlight", true, NEED_POSITION, false},
    {METHOD_HOVER, "textDocument/hover", true, NEED_POSITION, false},
    {METHOD_DEFINITION, "textDocument/definition", true, NEED_POSITION, false},
    {METHOD_COMPLETION, "textDocument/completion", true, NEED_POSITION, false},
    {METHOD_CODE_ACTION, "textDocument/codeAction", true, NEED_RANGE, false},
    {METHOD_FORMATTING, "textDocument/formatting", true, NEED_DOCUMENT, false},
    {METHOD_RANGE_FORMATTING, "textDocument/rangeFormatting", true, NEED_RANGE, true},
    {METHOD_UNKNOWN, "", false, NEED_NOTHING, false},
};

// The value is the index, so the rows must stay in the enum's order: METHOD_HOVER is 12 and its
// row is methods[12]. A value past the known ones lands on the last row, so the result is never
// null.
const method_fact* method_fact_of(lsp_method method) {
    return method < METHOD_UNKNOWN ? &methods[method] : &methods[METHOD_UNKNOWN];
}

// The comparison is exact, case included. The loop stops before METHOD_UNKNOWN's row, which is the
// answer when nothing matched; callers get a pointer into the static table and need no null check.
const method_fact* method_named(const std::string& name) {
    for (uint32_t m = 0; m < METHOD_UNKNOWN; m++) {
        if (name == methods[m].name) return &methods[m];
    }
    return &methods[METHOD_UNKNOWN];
}

// A notification has no one to answer: a problem with it goes to standard
// error, as a log line, and the server goes on. The problem may quote the
// client's text (a URI): it is shown as the commands show text, so that no
// byte of it acts on the terminal.
static void log_line(const std::string& method, const std::string& problem) {
    fputs("minicc-lsp: ", stderr);
    write_shown(stderr, (const uint8_t*)method.data(),
                (const uint8_t*)method.data() + method.size());
    fputs(": ", stderr);
    write_shown(stderr, (const uint8_t*)problem.data(),
                (const uint8_t*)problem.data() + problem.size());
    fputc('\n', stderr);
}

// The lookups are chained and only the last result is tested, which relies on json_member passing
// an absent level on as null. The client's order of preference does not count: ["utf-16", "utf-8"]
// gives true as well.
static bool offers_utf8(const json* params) {
    const json* general = json_member(json_member(params, "capabilities"), "general");
    const json* encodings = json_member(general, "positionEncodings");
    if (!encodings || !encodings->is_array()) return false;
    for (const json& e : *encodings) {
        if (e.is_string() && e == "utf-8") return true;
    }
    return false;
}

// A missing snippetSupport, or one that is not a boolean, counts as no; get<bool> is reached only
// for a boolean, as it throws on another type.
static bool takes_snippets(const json* params) {
    const json* text_document = json_member(json_member(params, "capabilities"), "textDocument");
    const json* item = json_member(json_member(text_document, "completion"), "completionItem");
    const json* support = json_member(item, "snippetSupport");
    return support && support->is_boolean() && support->get<bool>();
}

// admitted lets initialize through in any state, so a second one is refused here; after shutdown
// too, since initialized stays true. Both checks come before the server is changed, so a client
// whose params were refused can send initialize again.
static void initialize(lsp_server* server, const rpc_message* m) {
    message_output* out = &server->output;
    if (server->initialized) {
        return rpc_error(out, &m->id, RPC_INVALID_REQUEST, "the server is initialized already");
    }
    const json* params = &m->params;
    if (!params->is_object()) {
        return rpc_error(out, &m->id, RPC_INVALID_PARAMS,
                         "invalid params: initialize takes an object");
    }
    // Settled once for the session: each text_view made later takes this encoding, and the client
    // counts its columns by the one the result names.
    server->encoding = offers_utf8(params) ? ENCODING_UTF8 : ENCODING_UTF16;
    server->snippets = takes_snippets(params);
    server->initialized = true;
    rpc_result_begin(out, &m->id);
    write_initialize_result(out, server->encoding);
    if (!rpc_end(out)) {
        rpc_error(out, &m->id, RPC_REQUEST_FAILED, "out of memory writing the answer");
    }
}

static bool document_uri(const json* params, std::string* uri) {
    return json_string(json_member(json_member(params, "textDocument"), "uri"), uri);
}

// The open document a message names; null with *problem set if there is none.
static text_document* requested_document(lsp_server* server, const json* params,
                                         std::string* problem) {
    std::string uri;
    if (!document_uri(params, &uri)) {
        *problem = "textDocument.uri is missing or not a string";
        return nullptr;
    }
    // The URI is compared as a plain string, so two spellings of one file's URI are two documents.
    auto it = server->documents.find(uri);
    if (it == server->documents.end()) {
        *problem = "the document is not open: " + uri;
        return nullptr;
    }
    // This points into the map's node: opening or closing other documents leaves it valid, erasing
    // this one does not.
    return &it->second;
}

// The document must be parsed before this is called, and the view is made anew, as its text has
// just changed. What rpc_end returns is not used: a notification has no id that an error could
// answer.
static void publish(lsp_server* server, const text_document* document) {
    text_view text = text_document_view(document, server->encoding);
    rpc_notification_begin(&server->output, "textDocument/publishDiagnostics");
    write_diagnostics_params(&server->output, &text, document);
    rpc_end(&server->output);
}

// A version is the protocol's integer, 32 bits with a sign: a larger one
// would be published back as another number. false with *problem set.
static bool read_version(const json* value, int32_t* version, std::string* problem) {
    // A JSON null is refused as well as an absent value, and so is 1.0, which the library holds as
    // a float. A caller that accepts a missing version has to test for it first.
    if (!value || !value->is_number_integer()) {
        *problem = "invalid params: textDocument.version is not an integer";
        return false;
    }
    // The library keeps an integer written without a sign as unsigned, so each kind is compared in
    // its own type. 2147483648 is over INT32_MAX and is refused; 18446744073709551615 read as
    // int64_t would become -1 and pass. -2147483648 goes through the second branch and fits.
    bool fits = value->is_number_unsigned()
                    ? value->get<uint64_t>() <= (uint64_t)INT32_MAX
                    : value->get<int64_t>() >= INT32_MIN && value->get<int64_t>() <= INT32_MAX;
    if (!fits) {
        *problem =
            "invalid params: textDocument.version is outside the 32-bit integers: " + value->dump();
        return false;
    }
    *version = (int32_t)value->get<int64_t>();
    return true;
}

// The params are not const because the text, which may be large, is taken out of the message. The
// checks are done before the map is touched, so a faulty open neither adds an entry nor alters
// one.
static void did_open(lsp_server* server, json* params) {
    const char* method = "textDocument/didOpen";
    json* item = json_member(params, "textDocument");
    std::string uri, text, problem;
    const json* version_value = json_member(item, "version");
    if (!json_string(json_member(item, "uri"), &uri) ||
        !json_take_string(json_member(item, "text"), &text) || !version_value ||
        !version_value->is_number_integer()) {
        return log_line(method, "invalid params: textDocument needs uri, version, text");
    }
    int32_t version = 0;
    // The type was tested above, so only the range can fail here.
    if (!read_version(version_value, &version, &problem)) return log_line(method, problem);
    // Opened again: the new text replaces the old, as a full change would.
    auto it = server->documents.find(uri);
    // A new entry starts with an empty text, so that a first opening and a repeated one go through
    // the same replacement below.
    if (it == server->documents.end()) {
        it =
            server->documents.emplace(uri, text_document{uri, 0, std::string(), {}, nullptr}).first;
    }
    text_document* document = &it->second;
    document->version = version;
    // The release comes before the replacement reads text.size(), so the range given covers
    // whatever text is there by then.
    text_document_release(document);
    text_document_replace(document, 0, document->text.size(), text);
    // The document has its own copy, with room to grow: this one goes
    // before the reading makes the records.
    std::string().swap(text);
    // The parse must come before publish, which reports what it found.
    text_document_parse(document);
    publish(server, document);
}

// The changes apply in order, each to the text the ones before it made. A
// wrong one ends the list there; those before it stay, as the client has
// made them too.
static void did_change(lsp_server* server, json* params) {
    const char* method = "textDocument/didChange";
    std::string problem;
    text_document* document = requested_document(server, params, &problem);
    if (!document) return log_line(method, problem);
    // Starting from the present version means that a change with a missing or null version keeps
    // the number the document has.
    int32_t version = document->version;
    const json* version_value = json_member(json_member(params, "textDocument"), "version");
    // The version is checked before any change is applied: a wrong one drops the whole
    // notification and leaves the text as it was, while a wrong change further down only ends the
    // list.
    if (version_value && !version_value->is_null() &&
        !read_version(version_value, &version, &problem)) {
        return log_line(method, problem);
    }
    json* changes = json_member(params, "contentChanges");
    if (!changes || !changes->is_array()) {
        return log_line(method, "invalid params: contentChanges is not an array");
    }
    for (json& change : *changes) {
        std::string text;
        if (!json_take_string(json_member(&change, "text"), &text)) {
            log_line(method, "invalid params: a change has no text");
            break;
        }
        const json* range = json_member(&change, "range");
        // Without a range the change replaces the whole text, so the defaults span it: 0 to 10 for
        // a text of 10 bytes.
        size_t start = 0, end = document->text.size();
        if (range) {
            // The view is made again for each change, since the change before it may have moved
            // the lines and offsets that this range is resolved against.
            text_view view = text_document_view(document, server->encoding);
            if (!range_offsets(range, &view, &start, &end)) {
                log_line(method, "invalid params: a change's range is not a Range");
                break;
            }
        }
        text_document_replace(document, start, end, text);
    }
    document->version = version;
    // Each change has read again what it touched; only a document whose
    // memory ran out is read whole, again.
    if (!document->parsed) text_document_parse(document);
    // Published once for the whole list, so the client sees no diagnostics of the texts in
    // between.
    publish(server, document);
}

static void did_close(lsp_server* server, const json* params) {
    std::string problem;
    text_document* document = requested_document(server, params, &problem);
    if (!document) return log_line("textDocument/didClose", problem);
    // Copied, because erase destroys the document and its uri with it, and the notification below
    // still needs the URI.
    std::string uri = document->uri;
    text_document_release(document);
    server->documents.erase(uri);
    // The client goes on showing what was last published for a URI, so closing sends one more
    // notification to clear it.
    rpc_notification_begin(&server->output, "textDocument/publishDiagnostics");
    write_cleared_diagnostics_params(&server->output, uri);
    rpc_end(&server->output);
}

// A request on an open document, with what its method needs read from its
// params.
struct document_request {
    // The message and the document are borrowed, and text is a view of the document as it stood in
    // read_request. The struct serves one call of route and must not outlive a change to the
    // document.
    const rpc_message* message;
    text_document* document;
    text_view text;
    size_t offset;     // NEED_POSITION
    byte_range range;  // NEED_RANGE
};

// This is the request's answer: a caller has to return after it without beginning a result, as a
// request gets only one.
static void wrong_params(lsp_server* server, const rpc_message* m, const std::string& what) {
    rpc_error(&server->output, &m->id, RPC_INVALID_PARAMS, "invalid params: " + what);
}

// Reads what the method needs; false, with the request answered by the
// error, where the params lack it.
static bool read_request(lsp_server* server, const rpc_message* m, const method_fact* fact,
                         document_request* r) {
    std::string problem;
    r->message = m;
    r->document = requested_document(server, &m->params, &problem);
    if (!r->document) {
        wrong_params(server, m, problem);
        return false;
    }
    // Set for documentSymbol, foldingRange and rangeFormatting. It is done here, once, so that
    // their handlers can read the arrays directly.
    if (fact->whole) text_document_settle(r->document);
    r->text = text_document_view(r->document, server->encoding);
    // route leaves the struct uninitialized, so these are set even for a method that needs only
    // the document.
    r->offset = 0;
    r->range = {0, 0};
    // The needs exclude each other: a NEED_DOCUMENT method passes both this test and the next, and
    // a NEED_RANGE one has its position ignored. The offsets are bytes, converted through the view
    // from the client's encoding.
    if (fact->need == NEED_POSITION &&
        !position_offset(json_member(&m->params, "position"), &r->text, SIDE_START, &r->offset)) {
        wrong_params(server, m, "position");
        return false;
    }
    if (fact->need == NEED_RANGE && !range_offsets(json_member(&m->params, "range"), &r->text,
                                                   &r->range.start, &r->range.end)) {
        wrong_params(server, m, "range");
        return false;
    }
    return true;
}

// Ends a result; one that found no memory is answered by an error instead.
static void end_result(lsp_server* server, const rpc_message* m) {
    // A client waits for an answer with its request's id, so a result that could not be completed
    // must still become an error. initialize does the same check itself.
    if (!rpc_end(&server->output)) {
        rpc_error(&server->output, &m->id, RPC_REQUEST_FAILED, "out of memory writing the answer");
    }
}

// The handlers from here on keep one order: work out the answer, begin the result with the
// request's id, write it, end it. The output holds one unfinished message at a time, so no other
// message may be begun between begin and end.
static void semantic_tokens_request(lsp_server* server, const document_request* r) {
    semantic_tokens tokens = semantic_tokens_start(r->document);
    rpc_result_begin(&server->output, &r->message->id);
    write_semantic_tokens(&server->output, &r->text, &tokens);
    end_result(server, r->message);
}

static void symbols_request(lsp_server* server, const document_request* r) {
    rpc_result_begin(&server->output, &r->message->id);
    write_document_symbols(&server->output, &r->text, r->document);
    end_result(server, r->message);
}

static void folding_request(lsp_server* server, const document_request* r) {
    rpc_result_begin(&server->output, &r->message->id);
    write_folding_ranges(&server->output, &r->text, r->document);
    end_result(server, r->message);
}

static void selection_request(lsp_server* server, const document_request* r) {
    // This method sends a list of positions instead of one, so its row asks only for the document
    // and the list is read here.
    const json* positions = json_member(&r->message->params, "positions");
    if (!positions || !positions->is_array()) {
        return wrong_params(server, r->message, "positions is not an array");
    }
    // The chains are gathered before the result is begun, so that a wrong position, even the last,
    // can be answered by an error alone. They stay in the order of the positions, which is how the
    // client matches them; an empty list gives an empty set of chains.
    std::vector<std::vector<byte_range>> chains;
    for (const json& p : *positions) {
        size_t offset;
        if (!position_offset(&p, &r->text, SIDE_START, &offset)) {
            return wrong_params(server, r->message, "a position is not a Position");
        }
        chains.push_back(selection_chain(r->document, offset));
    }
    rpc_result_begin(&server->output, &r->message->id);
    write_selection_ranges(&server->output, &r->text, chains);
    end_result(server, r->message);
}

static void highlight_request(lsp_server* server, const document_request* r) {
    keyword_pair pair = document_highlights(r->document, r->offset);
    rpc_result_begin(&server->output, &r->message->id);
    write_highlights(&server->output, &r->text, &pair);
    end_result(server, r->message);
}

static void hover_request(lsp_server* server, const document_request* r) {
    hover_text hover;
    bool found = hover_at(r->document, r->offset, &hover);
    rpc_result_begin(&server->output, &r->message->id);
    // Nothing to show is a result too, not an error: the writer is given null, as hover holds
    // nothing meaningful when hover_at found nothing.
    write_hover(&server->output, &r->text, found ? &hover : nullptr);
    end_result(server, r->message);
}

static void definition_request(lsp_server* server, const document_request* r) {
    byte_range place;
    bool found = definition_of(r->document, r->offset, &place);
    rpc_result_begin(&server->output, &r->message->id);
    // The place is always in the requested document, so its own URI is used. place has no value
    // unless found is true, hence the null.
    write_location(&server->output, &r->text, r->document->uri, found ? &place : nullptr);
    end_result(server, r->message);
}

static void completion_request(lsp_server* server, const document_request* r) {
    // completion_items is not told the array's size, so it may write at most three items; the two
    // have to be changed together.
    completion_item items[3];
    size_t count =
        completion_items(keywords_at(r->text.buf, r->text.size, r->offset, r->document->parsed),
                         server->snippets, items);
    rpc_result_begin(&server->output, &r->message->id);
    write_completion_items(&server->output, items, count);
    end_result(server, r->message);
}

// The CodeActionContext's kinds and diagnostics; those that are not
// strings, or not a Range and a message, are passed over.
static code_action_request read_code_action_request(const document_request* r) {
    // Begins with the range read_request resolved and with no filter or diagnostics named.
    code_action_request request = {r->range, false, {}, false, {}};
    const json* context = json_member(&r->message->params, "context");
    const json* only = json_member(context, "only");
    if (only && only->is_array()) {
        // Set even if the list turns out empty, so that "only": [] differs from no "only" at all.
        // With ["quickfix", 7] the request keeps the one string.
        request.has_only = true;
        for (const json& k : *only) {
            std::string kind;
            if (json_string(&k, &kind)) request.only.push_back(kind);
        }
    }
    const json* diagnostics = json_member(context, "diagnostics");
    // Tells a context without diagnostics from one whose list is empty or had its entries passed
    // over.
    request.has_diagnostics = diagnostics != nullptr;
    if (diagnostics && diagnostics->is_array()) {
        for (const json& d : *diagnostics) {
            const json* range = json_member(&d, "range");
            named_diagnostic named;
            // read_position is given no text, so the start and end stay positions as the client
            // sent them, not byte offsets. named is new for each entry, so one that fails halfway
            // leaves nothing behind.
            if (read_position(json_member(range, "start"), &named.start) &&
                read_position(json_member(range, "end"), &named.end) &&
                json_string(json_member(&d, "message"), &named.message)) {
                request.diagnostics.push_back(named);
            }
        }
    }
    return request;
}

static void code_action_request_answer(lsp_server* server, const document_request* r) {
    code_action_request request = read_code_action_request(r);
    code_action_list list = code_actions(r->document, &r->text, &request);
    rpc_result_begin(&server->output, &r->message->id);
    write_code_actions(&server->output, &r->text, r->document, &list);
    end_result(server, r->message);
}

// A refused formatting fails the request, and says why in a message every
// client shows, as many show nothing of a failed request.
static void refused(lsp_server* server, const rpc_message* m, const format_refusal* refusal) {
    // MessageType.Error.
    constexpr int message_error = 1;
    std::string shown = "minicc-lsp: the document is not formatted: ";
    if (refusal->has_place) {
        shown += "line " + std::to_string(refusal->place.line) + ", column " +
                 std::to_string(refusal->place.column) + ": ";
    }
    shown += refusal->message;
    rpc_notification_begin(&server->output, "window/showMessage");
    write_show_message_params(&server->output, message_error, shown);
    // The notification has to be ended before the error is begun. Its outcome is not checked, as
    // the request is answered by the error either way.
    rpc_end(&server->output);
    rpc_error(&server->output, &m->id, RPC_REQUEST_FAILED, refusal->message);
}

static void format_answer(lsp_server* server, const document_request* r,
                          const format_result* result) {
    // Tested before a result is begun, so that a refused request gets the error and nothing else.
    if (result->refused) return refused(server, r->message, &result->refusal);
    rpc_result_begin(&server->output, &r->message->id);
    write_format_edits(&server->output, &r->text, r->document, result);
    end_result(server, r->message);
}

// Whether a message may be handled in the server's state; a request that
// may not is answered with why.
static bool admitted(lsp_server* server, const rpc_message* m, const method_fact* fact) {
    if (m->kind == RPC_NOTIFICATION) {
        // Before initialize, and after shutdown, notifications but exit are
        // dropped; so is a request's method sent as a notification.
        if (fact->method == METHOD_EXIT) return true;
        // An unknown method's row is not a request, so as a notification it passes here and route
        // does nothing with it. Dropping request methods also keeps read_request, which answers
        // errors by id, from running for a message without one.
        return server->initialized && !server->shut_down && !fact->request;
    }
    message_output* out = &server->output;
    if (fact->method == METHOD_INITIALIZE) return true;
    // The lifecycle is tested before the name, so an unknown request sent before initialize is
    // told that the server is not initialized.
    if (!server->initialized) {
        rpc_error(out, &m->id, RPC_SERVER_NOT_INITIALIZED, "the server is not initialized");
        return false;
    }
    if (server->shut_down) {
        rpc_error(out, &m->id, RPC_INVALID_REQUEST,
                  "the server is shut down: only exit is accepted");
        return false;
    }
    // This catches unknown names and also known notifications sent with an id, such as
    // textDocument/didOpen.
    if (!fact->request) {
        rpc_error(out, &m->id, RPC_METHOD_NOT_FOUND, "unknown method: " + m->method);
        return false;
    }
    return true;
}

static void route(lsp_server* server, rpc_message* m) {
    const method_fact* fact = method_named(m->method);
    if (!admitted(server, m, fact)) return;
    // Filled by read_request only when the method needs something; the cases below that need
    // nothing must not use it.
    document_request r;
    if (fact->need != NEED_NOTHING && !read_request(server, m, fact, &r)) return;
    // Declared ahead of the switch because C++ does not let a later case label jump over an
    // initialization.
    format_result formatted;
    // There is no default, so that a compiler can warn when a method is added to lsp_method
    // without a case here.
    switch (fact->method) {
    case METHOD_INITIALIZE: return initialize(server, m);
    // initialized needs nothing: every request is answered before the next
    // message is read.
    case METHOD_INITIALIZED: return;
    case METHOD_SHUTDOWN:
        // From here on admitted turns away other requests and drops notifications except exit, and
        // lsp_server_status gives 0.
        server->shut_down = true;
        rpc_result_begin(&server->output, &m->id);
        append_text(&server->output, "null");
        return end_result(server, m);
    // Only the flag is set; ending the process is left to whoever runs the server.
    case METHOD_EXIT: server->exiting = true; return;
    case METHOD_DID_OPEN: return did_open(server, &m->params);
    case METHOD_DID_CHANGE: return did_change(server, &m->params);
    case METHOD_DID_CLOSE: return did_close(server, &m->params);
    case METHOD_SEMANTIC_TOKENS: return semantic_tokens_request(server, &r);
    case METHOD_DOCUMENT_SYMBOL: return symbols_request(server, &r);
    case METHOD_FOLDING_RANGE: return folding_request(server, &r);
    case METHOD_SELECTION_RANGE: return selection_request(server, &r);
    case METHOD_DOCUMENT_HIGHLIGHT: return highlight_request(server, &r);
    case METHOD_HOVER: return hover_request(server, &r);
    case METHOD_DEFINITION: return definition_request(server, &r);
    case METHOD_COMPLETION: return completion_request(server, &r);
    case METHOD_CODE_ACTION: return code_action_request_answer(server, &r);
    case METHOD_FORMATTING:
        formatted = format_edits(r.document);
        return format_answer(server, &r, &formatted);
    case METHOD_RANGE_FORMATTING:
        // The offsets are the bytes of the request's range, resolved by read_request after it
        // settled the document.
        formatted = range_format_edits(r.document, r.range.start, r.range.end);
        return format_answer(server, &r, &formatted);
    // $/cancelRequest, $/setTrace and the rest: nothing to do.
    case METHOD_UNKNOWN: return;
    }
}

void lsp_server_handle_message(lsp_server* server, rpc_message* m) {
    switch (m->kind) {
    case RPC_NOT_JSON: return rpc_error(&server->output, &m->id, RPC_PARSE_ERROR, m->problem);
    case RPC_INVALID: return rpc_error(&server->output, &m->id, RPC_INVALID_REQUEST, m->problem);
    // The code here sends results, errors and notifications but no requests, so a response has
    // nothing waiting for it.
    case RPC_RESPONSE: return;
    case RPC_NOTIFICATION:
    case RPC_REQUEST: return route(server, m);
    }
}

void lsp_server_handle(lsp_server* server, const char* body, size_t length) {
    // The message is a local copy that handlers may move strings out of, while the body stays the
    // caller's until this returns.
    rpc_message m = rpc_read(body, length);
    lsp_server_handle_message(server, &m);
}
