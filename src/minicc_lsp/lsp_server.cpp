#include "lsp_server.h"

#include <stdio.h>

#include <vector>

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

lsp_server lsp_server_start() { return {false, false, false, ENCODING_UTF16, {}, std::string()}; }

int lsp_server_status(const lsp_server* server) { return server->shut_down ? 0 : 1; }

void lsp_server_release(lsp_server* server) {
    for (auto& entry : server->documents) text_document_release(&entry.second);
    server->documents.clear();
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
// error, as a log line, and the server goes on.
static void log_line(const std::string& method, const std::string& problem) {
    fprintf(stderr, "minicc-lsp: %s: %s\n", method.c_str(), problem.c_str());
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
        {"documentFormattingProvider", true},
    };
}

static answer initialize(lsp_server* server, const json* params) {
    if (server->initialized)
        return failure(RPC_INVALID_REQUEST, "the server is initialized already");
    if (params && !params->is_object()) return wrong_params("initialize takes an object");
    server->encoding = offers_utf8(params) ? ENCODING_UTF8 : ENCODING_UTF16;
    server->initialized = true;
    return result_of(json{{"capabilities", capabilities(server->encoding)},
                          {"serverInfo", {{"name", "minicc-lsp"}, {"version", MINICC_VERSION}}}});
}

static bool document_uri(const json* params, std::string* uri) {
    return json_string(json_member(json_member(params, "textDocument"), "uri"), uri);
}

// The open document a request names; null with *problem set if there is none.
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

static bool read_version(const json* value, int64_t* version) {
    if (!value || !value->is_number_integer()) return false;
    *version = value->get<int64_t>();
    return true;
}

static void did_open(lsp_server* server, const json* params) {
    const json* item = json_member(params, "textDocument");
    std::string uri, text;
    int64_t version = 0;
    if (!json_string(json_member(item, "uri"), &uri) ||
        !json_string(json_member(item, "text"), &text) ||
        !read_version(json_member(item, "version"), &version)) {
        log_line("textDocument/didOpen", "invalid params: textDocument needs uri, version, text");
        return;
    }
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
    int64_t version = document->version;
    const json* version_value = json_member(json_member(params, "textDocument"), "version");
    if (version_value && !version_value->is_null() && !read_version(version_value, &version)) {
        return log_line(method, "invalid params: textDocument.version is not an integer");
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

static bool requested_offset(const json* params, const text_view* text, size_t* offset) {
    return position_offset(json_member(params, "position"), text, SIDE_START, offset);
}

// The requests on an open document, by method; null for another method.
static answer document_request(lsp_server* server, const std::string& method, const json* params,
                               bool* known) {
    *known = true;
    static const char* const methods[] = {
        "textDocument/semanticTokens/full", "textDocument/documentSymbol",
        "textDocument/foldingRange",        "textDocument/selectionRange",
        "textDocument/documentHighlight",   "textDocument/hover",
        "textDocument/formatting",
    };
    bool found = false;
    for (const char* m : methods) found = found || method == m;
    if (!found) {
        *known = false;
        return result_of(nullptr);
    }
    std::string problem;
    text_document* document = requested_document(server, params, &problem);
    if (!document) return wrong_params(problem);
    position_encoding encoding = server->encoding;
    text_view text = text_document_view(document, encoding);
    if (method == "textDocument/semanticTokens/full") {
        return result_of(semantic_tokens_full(document, encoding));
    }
    if (method == "textDocument/documentSymbol") {
        return result_of(document_symbols(document, encoding));
    }
    if (method == "textDocument/foldingRange") {
        return result_of(folding_ranges(document, encoding));
    }
    if (method == "textDocument/selectionRange") {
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
    size_t offset = 0;
    if (method == "textDocument/documentHighlight") {
        if (!requested_offset(params, &text, &offset)) return wrong_params("position");
        return result_of(document_highlights(document, encoding, offset));
    }
    if (method == "textDocument/hover") {
        if (!requested_offset(params, &text, &offset)) return wrong_params("position");
        return result_of(hover(document, encoding, offset));
    }
    json edits;
    if (!format_edits(document, encoding, &edits, &problem)) {
        return failure(RPC_REQUEST_FAILED, problem);
    }
    return result_of(std::move(edits));
}

static answer request(lsp_server* server, const rpc_message* m) {
    if (m->method == "initialize") return initialize(server, &m->params);
    if (!server->initialized) {
        return failure(RPC_SERVER_NOT_INITIALIZED, "the server is not initialized");
    }
    if (server->shut_down) {
        return failure(RPC_INVALID_REQUEST, "the server is shut down: only exit is accepted");
    }
    if (m->method == "shutdown") {
        server->shut_down = true;
        return result_of(nullptr);
    }
    bool known = false;
    answer a = document_request(server, m->method, &m->params, &known);
    if (!known) return failure(RPC_METHOD_NOT_FOUND, "unknown method: " + m->method);
    return a;
}

static void notification(lsp_server* server, const rpc_message* m) {
    if (m->method == "exit") {
        server->exiting = true;
        return;
    }
    // Before initialize, and after shutdown, notifications are dropped.
    if (!server->initialized || server->shut_down) return;
    if (m->method == "textDocument/didOpen") return did_open(server, &m->params);
    if (m->method == "textDocument/didChange") return did_change(server, &m->params);
    if (m->method == "textDocument/didClose") return did_close(server, &m->params);
    // initialized, $/cancelRequest, $/setTrace and the rest need nothing: every
    // request is answered before the next message is read.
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
