#include "lsp_server.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "code_actions.h"
#include "completion.h"
#include "diagnostics.h"
#include "document_highlight.h"
#include "document_outline.h"
#include "format_edits.h"
#include "hover.h"
#include "json_rpc.h"
#include "minicc_version.h"
#include "range_json.h"
#include "selection_range.h"
#include "semantic_tokens.h"
#include "text_escape.h"

lsp_server lsp_server_start() {
    return {false, false, false, ENCODING_UTF16, false, {}, std::string()};
}

int lsp_server_status(const lsp_server* server) { return server->shut_down ? 0 : 1; }

void lsp_server_release(lsp_server* server) {
    for (auto& entry : server->documents) text_document_release(&entry.second);
    server->documents.clear();
}

// One row a method, by value; the test beside it checks each row's place.
static const method_fact methods[] = {
    {METHOD_INITIALIZE, "initialize", true, NEED_NOTHING},
    {METHOD_INITIALIZED, "initialized", false, NEED_NOTHING},
    {METHOD_SHUTDOWN, "shutdown", true, NEED_NOTHING},
    {METHOD_EXIT, "exit", false, NEED_NOTHING},
    {METHOD_DID_OPEN, "textDocument/didOpen", false, NEED_NOTHING},
    {METHOD_DID_CHANGE, "textDocument/didChange", false, NEED_NOTHING},
    {METHOD_DID_CLOSE, "textDocument/didClose", false, NEED_NOTHING},
    {METHOD_SEMANTIC_TOKENS, "textDocument/semanticTokens/full", true, NEED_DOCUMENT},
    {METHOD_DOCUMENT_SYMBOL, "textDocument/documentSymbol", true, NEED_DOCUMENT},
    {METHOD_FOLDING_RANGE, "textDocument/foldingRange", true, NEED_DOCUMENT},
    {METHOD_SELECTION_RANGE, "textDocument/selectionRange", true, NEED_DOCUMENT},
    {METHOD_DOCUMENT_HIGHLIGHT, "textDocument/documentHighlight", true, NEED_POSITION},
    {METHOD_HOVER, "textDocument/hover", true, NEED_POSITION},
    {METHOD_DEFINITION, "textDocument/definition", true, NEED_POSITION},
    {METHOD_COMPLETION, "textDocument/completion", true, NEED_POSITION},
    {METHOD_CODE_ACTION, "textDocument/codeAction", true, NEED_RANGE},
    {METHOD_FORMATTING, "textDocument/formatting", true, NEED_DOCUMENT},
    {METHOD_RANGE_FORMATTING, "textDocument/rangeFormatting", true, NEED_RANGE},
    {METHOD_UNKNOWN, "", false, NEED_NOTHING},
};

const method_fact* method_fact_of(lsp_method method) {
    return method < METHOD_UNKNOWN ? &methods[method] : &methods[METHOD_UNKNOWN];
}

const method_fact* method_named(const std::string& name) {
    for (uint32_t m = 0; m < METHOD_UNKNOWN; m++) {
        if (name == methods[m].name) return &methods[m];
    }
    return &methods[METHOD_UNKNOWN];
}

// What a handler gives back for a request: a result, or an error.
struct answer {
    bool failed;
    int32_t code;
    std::string message;
    json result;
};

static answer result_of(json result) { return {false, 0, std::string(), std::move(result)}; }

static answer failure(int32_t code, std::string message) {
    return {true, code, std::move(message), nullptr};
}

static answer wrong_params(const std::string& what) {
    return failure(RPC_INVALID_PARAMS, "invalid params: " + what);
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

static bool offers_utf8(const json* params) {
    const json* general = json_member(json_member(params, "capabilities"), "general");
    const json* encodings = json_member(general, "positionEncodings");
    if (!encodings || !encodings->is_array()) return false;
    for (const json& e : *encodings) {
        if (e.is_string() && e == "utf-8") return true;
    }
    return false;
}

static bool takes_snippets(const json* params) {
    const json* text_document = json_member(json_member(params, "capabilities"), "textDocument");
    const json* item = json_member(json_member(text_document, "completion"), "completionItem");
    const json* support = json_member(item, "snippetSupport");
    return support && support->is_boolean() && support->get<bool>();
}

static json capabilities(position_encoding encoding) {
    return json{
        {"positionEncoding", encoding == ENCODING_UTF8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
        {"semanticTokensProvider",
         {{"legend", semantic_tokens_legend()}, {"full", true}, {"range", false}}},
        {"documentSymbolProvider", true},
        {"foldingRangeProvider", true},
        {"selectionRangeProvider", true},
        {"documentHighlightProvider", true},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"completionProvider", {{"resolveProvider", false}}},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll"}}}},
        {"documentFormattingProvider", true},
        {"documentRangeFormattingProvider", true},
    };
}

static answer initialize(lsp_server* server, const json* params) {
    if (server->initialized)
        return failure(RPC_INVALID_REQUEST, "the server is initialized already");
    if (params && !params->is_object()) return wrong_params("initialize takes an object");
    server->encoding = offers_utf8(params) ? ENCODING_UTF8 : ENCODING_UTF16;
    server->snippets = takes_snippets(params);
    server->initialized = true;
    return result_of(json{{"capabilities", capabilities(server->encoding)},
                          {"serverInfo", {{"name", "minicc-lsp"}, {"version", MINICC_VERSION}}}});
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
    auto it = server->documents.find(uri);
    if (it == server->documents.end()) {
        *problem = "the document is not open: " + uri;
        return nullptr;
    }
    return &it->second;
}

static void publish(lsp_server* server, const text_document* document) {
    server->output += rpc_notification("textDocument/publishDiagnostics",
                                       diagnostics_params(document, server->encoding));
}

// A version is the protocol's integer, 32 bits with a sign: a larger one
// would be published back as another number. false with *problem set.
static bool read_version(const json* value, int32_t* version, std::string* problem) {
    if (!value || !value->is_number_integer()) {
        *problem = "invalid params: textDocument.version is not an integer";
        return false;
    }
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

static void did_open(lsp_server* server, const json* params) {
    const char* method = "textDocument/didOpen";
    const json* item = json_member(params, "textDocument");
    std::string uri, text, problem;
    const json* version_value = json_member(item, "version");
    if (!json_string(json_member(item, "uri"), &uri) ||
        !json_string(json_member(item, "text"), &text) || !version_value ||
        !version_value->is_number_integer()) {
        return log_line(method, "invalid params: textDocument needs uri, version, text");
    }
    int32_t version = 0;
    if (!read_version(version_value, &version, &problem)) return log_line(method, problem);
    // Opened again: the new text replaces the old, as a full change would.
    auto it = server->documents.find(uri);
    if (it == server->documents.end()) {
        it =
            server->documents.emplace(uri, text_document{uri, 0, std::string(), {}, nullptr}).first;
    }
    text_document* document = &it->second;
    document->version = version;
    text_document_replace(document, 0, document->text.size(), text);
    text_document_parse(document);
    publish(server, document);
}

// The changes apply in order, each to the text the ones before it made. A
// wrong one ends the list there; those before it stay, as the client has
// made them too.
static void did_change(lsp_server* server, const json* params) {
    const char* method = "textDocument/didChange";
    std::string problem;
    text_document* document = requested_document(server, params, &problem);
    if (!document) return log_line(method, problem);
    int32_t version = document->version;
    const json* version_value = json_member(json_member(params, "textDocument"), "version");
    if (version_value && !version_value->is_null() &&
        !read_version(version_value, &version, &problem)) {
        return log_line(method, problem);
    }
    const json* changes = json_member(params, "contentChanges");
    if (!changes || !changes->is_array()) {
        return log_line(method, "invalid params: contentChanges is not an array");
    }
    for (const json& change : *changes) {
        std::string text;
        if (!json_string(json_member(&change, "text"), &text)) {
            log_line(method, "invalid params: a change has no text");
            break;
        }
        const json* range = json_member(&change, "range");
        size_t start = 0, end = document->text.size();
        if (range) {
            text_view view = text_document_view(document, server->encoding);
            if (!range_offsets(range, &view, &start, &end)) {
                log_line(method, "invalid params: a change's range is not a Range");
                break;
            }
        }
        text_document_replace(document, start, end, text);
    }
    document->version = version;
    text_document_parse(document);
    publish(server, document);
}

static void did_close(lsp_server* server, const json* params) {
    std::string problem;
    text_document* document = requested_document(server, params, &problem);
    if (!document) return log_line("textDocument/didClose", problem);
    std::string uri = document->uri;
    text_document_release(document);
    server->documents.erase(uri);
    server->output += rpc_notification("textDocument/publishDiagnostics", diagnostics_cleared(uri));
}

// A refused formatting fails the request, and says why in a message every
// client shows, as many show nothing of a failed request.
static answer refused(lsp_server* server, const format_refusal* refusal) {
    // MessageType.Error.
    constexpr int message_error = 1;
    std::string shown = "minicc-lsp: the document is not formatted: ";
    if (refusal->has_place) {
        shown += "line " + std::to_string(refusal->place.line) + ", column " +
                 std::to_string(refusal->place.column) + ": ";
    }
    shown += refusal->message;
    server->output +=
        rpc_notification("window/showMessage", json{{"type", message_error}, {"message", shown}});
    return failure(RPC_REQUEST_FAILED, refusal->message);
}

static answer selection_request(const text_document* document, position_encoding encoding,
                                const json* params) {
    text_view text = text_document_view(document, encoding);
    const json* positions = json_member(params, "positions");
    if (!positions || !positions->is_array()) return wrong_params("positions is not an array");
    std::vector<size_t> offsets;
    for (const json& p : *positions) {
        size_t offset;
        if (!position_offset(&p, &text, SIDE_START, &offset)) {
            return wrong_params("a position is not a Position");
        }
        offsets.push_back(offset);
    }
    return result_of(selection_ranges(document, encoding, offsets));
}

// A request on an open document, with what its method needs read from the
// params first.
static answer document_request(lsp_server* server, const method_fact* fact, const json* params) {
    std::string problem;
    text_document* document = requested_document(server, params, &problem);
    if (!document) return wrong_params(problem);
    position_encoding encoding = server->encoding;
    text_view text = text_document_view(document, encoding);
    size_t offset = 0, start = 0, end = 0;
    if (fact->need == NEED_POSITION &&
        !position_offset(json_member(params, "position"), &text, SIDE_START, &offset)) {
        return wrong_params("position");
    }
    if (fact->need == NEED_RANGE &&
        !range_offsets(json_member(params, "range"), &text, &start, &end)) {
        return wrong_params("range");
    }
    json edits;
    format_refusal refusal;
    switch (fact->method) {
    case METHOD_SEMANTIC_TOKENS: return result_of(semantic_tokens_full(document, encoding));
    case METHOD_DOCUMENT_SYMBOL: return result_of(document_symbols(document, encoding));
    case METHOD_FOLDING_RANGE: return result_of(folding_ranges(document, encoding));
    case METHOD_SELECTION_RANGE: return selection_request(document, encoding, params);
    case METHOD_DOCUMENT_HIGHLIGHT:
        return result_of(document_highlights(document, encoding, offset));
    case METHOD_HOVER: return result_of(hover(document, encoding, offset));
    case METHOD_DEFINITION: return result_of(definition(document, encoding, offset));
    case METHOD_COMPLETION:
        return result_of(
            completion_items(keywords_at(text.buf, text.size, offset), server->snippets));
    case METHOD_CODE_ACTION:
        return result_of(
            code_actions(document, encoding, start, end, json_member(params, "context")));
    case METHOD_FORMATTING:
        if (!format_edits(document, encoding, &edits, &refusal)) return refused(server, &refusal);
        return result_of(std::move(edits));
    case METHOD_RANGE_FORMATTING:
        if (!range_format_edits(document, encoding, start, end, &edits, &refusal)) {
            return refused(server, &refusal);
        }
        return result_of(std::move(edits));
    default: return failure(RPC_METHOD_NOT_FOUND, std::string("unknown method: ") + fact->name);
    }
}

static answer request(lsp_server* server, const rpc_message* m) {
    const method_fact* fact = method_named(m->method);
    if (fact->method == METHOD_INITIALIZE) return initialize(server, &m->params);
    if (!server->initialized) {
        return failure(RPC_SERVER_NOT_INITIALIZED, "the server is not initialized");
    }
    if (server->shut_down) {
        return failure(RPC_INVALID_REQUEST, "the server is shut down: only exit is accepted");
    }
    if (!fact->request) return failure(RPC_METHOD_NOT_FOUND, "unknown method: " + m->method);
    if (fact->method == METHOD_SHUTDOWN) {
        server->shut_down = true;
        return result_of(nullptr);
    }
    return document_request(server, fact, &m->params);
}

static void notification(lsp_server* server, const rpc_message* m) {
    const method_fact* fact = method_named(m->method);
    if (fact->method == METHOD_EXIT) {
        server->exiting = true;
        return;
    }
    // Before initialize, and after shutdown, notifications are dropped.
    if (!server->initialized || server->shut_down) return;
    switch (fact->method) {
    case METHOD_DID_OPEN: return did_open(server, &m->params);
    case METHOD_DID_CHANGE: return did_change(server, &m->params);
    case METHOD_DID_CLOSE: return did_close(server, &m->params);
    // initialized, $/cancelRequest, $/setTrace and the rest need nothing:
    // every request is answered before the next message is read.
    default: return;
    }
}

void lsp_server_handle(lsp_server* server, const char* body, size_t length) {
    rpc_message m = rpc_read(body, length);
    switch (m.kind) {
    case RPC_NOT_JSON: server->output += rpc_error(nullptr, RPC_PARSE_ERROR, m.problem); return;
    case RPC_INVALID: server->output += rpc_error(m.id, RPC_INVALID_REQUEST, m.problem); return;
    case RPC_RESPONSE: return;
    case RPC_NOTIFICATION: return notification(server, &m);
    case RPC_REQUEST: break;
    }
    answer a = request(server, &m);
    server->output +=
        a.failed ? rpc_error(m.id, a.code, a.message) : rpc_result(m.id, std::move(a.result));
}
