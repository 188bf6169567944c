// Messages a client may get wrong, or send besides requests: the server logs
// the wrong ones on standard error, changes nothing for them, and answers
// nothing to a response of the client's own.
#include "lsp_server.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "allocation_fault.h"
#include "answer_json.h"
#include "code_actions.h"
#include "completion.h"
#include "escaped_text.h"
#include "format_edits.h"
#include "json_rpc.h"
#include "lexer.h"
#include "memory_limit.h"
#include "source_fix.h"
#include "source_format.h"
#include "stderr_capture.h"

namespace {

const char* const uri = "file:///t.c";

struct handled {
    std::string output;  // what the server sends back
    std::string log;     // what it writes on standard error
};

handled handle(lsp_server* server, const std::string& body) {
    message_output_clear(&server->output);
    handled result;
    result.log = stderr_of([&] { lsp_server_handle(server, body.data(), body.size()); });
    result.output =
        std::string(message_output_data(&server->output), message_output_size(&server->output));
    return result;
}

// A server with t.c open, holding "return 1" at version 1.
lsp_server opened() {
    lsp_server server = lsp_server_start();
    handle(&server, R"({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {}})");
    handle(&server, R"({"jsonrpc": "2.0", "method": "initialized", "params": {}})");
    handle(&server, std::string(R"({"jsonrpc": "2.0", "method": "textDocument/didOpen", )") +
                        R"("params": {"textDocument": {"uri": ")" + uri +
                        R"(", "languageId": "c", "version": 1, "text": "return 1"}}})");
    return server;
}

std::string did_change(const std::string& version, const std::string& changes) {
    return std::string(R"({"jsonrpc": "2.0", "method": "textDocument/didChange", )") +
           R"("params": {"textDocument": {"uri": ")" + uri + R"(", "version": )" + version + "}" +
           (changes.empty() ? "" : ", \"contentChanges\": " + changes) + "}}";
}

TEST(LspServer, WrongChangesAreLoggedAndChangeNothing) {
    const struct {
        std::string body;
        const char* log;
        const char* text;  // of t.c after the message
        int64_t version;
    } cases[] = {
        {did_change("\"two\"", R"([{"text": "return 2"}])"),
         "minicc-lsp: textDocument/didChange: invalid params: textDocument.version is not an "
         "integer\n",
         "return 1", 1},
        {did_change("2", ""),
         "minicc-lsp: textDocument/didChange: invalid params: contentChanges is not an array\n",
         "return 1", 1},
        {did_change("2", R"({"text": "return 2"})"),
         "minicc-lsp: textDocument/didChange: invalid params: contentChanges is not an array\n",
         "return 1", 1},
        // The changes before a wrong one stay, as the client made them too.
        {did_change("2", R"([{"text": "return 2"}, {"range": null}, {"text": "return 3"}])"),
         "minicc-lsp: textDocument/didChange: invalid params: a change has no text\n", "return 2",
         2},
        // A version of null keeps the one the document has.
        {did_change("null", R"([{"text": "return 4"}])"), "", "return 4", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        lsp_server server = opened();
        handled result = handle(&server, c.body);
        EXPECT_EQ(result.log, c.log);
        const ::text_document& document = server.documents.at(uri);
        EXPECT_EQ(document.text, c.text);
        EXPECT_EQ(document.version, c.version);
        lsp_server_release(&server);
    }
}

// A response of the client's (to nothing the server asked) gets no answer
// and no log, initialized or not; a message that is neither is an error.
TEST(LspServer, ResponsesFromTheClientGetNoAnswer) {
    const char* const responses[] = {
        R"({"jsonrpc": "2.0", "id": 7, "result": null})",
        R"({"jsonrpc": "2.0", "id": "a", "error": {"code": -32601, "message": "no"}})",
    };
    for (bool initialize : {false, true}) {
        lsp_server server = initialize ? opened() : lsp_server_start();
        for (const char* response : responses) {
            SCOPED_TRACE(response);
            handled result = handle(&server, response);
            EXPECT_EQ(result.output, "");
            EXPECT_EQ(result.log, "");
        }
        handled neither = handle(&server, R"({"jsonrpc": "2.0", "id": 8})");
        EXPECT_NE(neither.output.find("\"code\":-32600"), std::string::npos) << neither.output;
        lsp_server_release(&server);
    }
}

std::string notification(const std::string& method, const std::string& params) {
    return R"({"jsonrpc": "2.0", "method": ")" + method + R"(", "params": )" + params + "}";
}

std::string request(const std::string& method, const std::string& params) {
    return R"({"jsonrpc": "2.0", "id": 9, "method": ")" + method + R"(", "params": )" + params +
           "}";
}

const std::string text_document = std::string(R"("textDocument": {"uri": ")") + uri + R"("})";

// More wrong messages, each after t.c was opened: what the server logs, what
// it sends (a wrong change still ends with the diagnostics of the text as
// the changes before it left it), and t.c's text after it.
TEST(LspServer, WrongParamsOfEachKind) {
    const struct {
        std::string body;
        const char* log;     // a part of the log line, or "" for none
        const char* answer;  // a part of the answer, or "" for none
        const char* text;    // of t.c after the message
    } cases[] = {
        {did_change("2", R"([{"range": {"start": 3, "end": 4}, "text": "x"}])"),
         "a change's range is not a Range", "publishDiagnostics", "return 1"},
        {did_change(
             "2",
             R"([{"range": {"start": {"line": 0, "character": 0}, "end": {"line": -1, "character": 0}}, "text": "x"}])"),
         "a change's range is not a Range", "publishDiagnostics", "return 1"},
        {did_change(
             "2",
             R"([{"range": {"start": {"line": 0, "character": 0}, "end": {"line": 0}}, "text": "x"}])"),
         "a change's range is not a Range", "publishDiagnostics", "return 1"},
        {did_change(
             "2",
             R"([{"range": {"start": {"line": 0, "character": 5}, "end": {"line": 0, "character": 2}}, "text": "x"}])"),
         "a change's range is not a Range", "publishDiagnostics", "return 1"},
        {notification("textDocument/didOpen",
                      std::string(R"({"textDocument": {"uri": ")") + uri + R"(", "version": 2}})"),
         "textDocument needs uri, version, text", "", "return 1"},
        {notification("textDocument/didOpen", std::string(R"({"textDocument": {"uri": ")") + uri +
                                                  R"(", "version": "2", "text": "return 5"}})"),
         "textDocument needs uri, version, text", "", "return 1"},
        // Opened again: the new text replaces the old.
        {notification("textDocument/didOpen", std::string(R"({"textDocument": {"uri": ")") + uri +
                                                  R"(", "version": 3, "text": "return 6"}})"),
         "", "publishDiagnostics", "return 6"},
        {notification("textDocument/didOpen",
                      R"({"textDocument": {"uri": 5, "version": 2, "text": "return 5"}})"),
         "textDocument needs uri, version, text", "", "return 1"},
        {notification("textDocument/didClose", R"({"textDocument": {"uri": "file:///other.c"}})"),
         "the document is not open: file:///other.c", "", "return 1"},
        {request("textDocument/documentHighlight", "{" + text_document + "}"), "", "position",
         "return 1"},
        {request("textDocument/selectionRange", "{" + text_document + R"(, "positions": 3})"), "",
         "positions is not an array", "return 1"},
        {request("textDocument/selectionRange", "{" + text_document + "}"), "",
         "positions is not an array", "return 1"},
        {request("initialize", "{}"), "", "initialized already", "return 1"},
        {request("textDocument/codeAction", "{" + text_document + R"(, "range": 5})"), "",
         "invalid params: range", "return 1"},
        // An id below 0 is a number still, given back as it came.
        {R"({"jsonrpc": "2.0", "id": -3, "method": "shutdown"})", "", R"("id":-3)", "return 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        lsp_server server = opened();
        handled result = handle(&server, c.body);
        if (*c.log) {
            EXPECT_NE(result.log.find(c.log), std::string::npos) << result.log;
        } else {
            EXPECT_EQ(result.log, "");
        }
        if (*c.answer) {
            EXPECT_NE(result.output.find(c.answer), std::string::npos) << result.output;
        } else {
            EXPECT_EQ(result.output, "");
        }
        EXPECT_EQ(server.documents.at(uri).text, c.text);
        lsp_server_release(&server);
    }
}

// initialize picks UTF-8 only when the client offers it among strings;
// params that are no object are refused, and the server stays uninitialized.
TEST(LspServer, InitializeParams) {
    const struct {
        const char* params;
        const char* answer;  // a part of the answer
    } cases[] = {
        {R"({"capabilities": {"general": {"positionEncodings": ["utf-16", "utf-8"]}}})",
         R"("positionEncoding":"utf-8")"},
        {R"({"capabilities": {"general": {"positionEncodings": [8, "utf-32"]}}})",
         R"("positionEncoding":"utf-16")"},
        {R"({"capabilities": {"general": {"positionEncodings": "utf-8"}}})",
         R"("positionEncoding":"utf-16")"},
        {"[1]", "initialize takes an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        lsp_server server = lsp_server_start();
        handled result = handle(&server, request("initialize", c.params));
        EXPECT_NE(result.output.find(c.answer), std::string::npos) << result.output;
        lsp_server_release(&server);
    }
}

// After shutdown, notifications are dropped: a change leaves the text.
TEST(LspServer, NotificationsAfterShutdownAreDropped) {
    lsp_server server = opened();
    handle(&server, R"({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})");
    handled result = handle(&server, did_change("2", R"([{"text": "return 2"}])"));
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.log, "");
    EXPECT_EQ(server.documents.at(uri).text, "return 1");
    EXPECT_EQ(lsp_server_status(&server), 0);
    lsp_server_release(&server);
}

// A server with t.c open, holding text.
lsp_server opened_with(const std::string& text) {
    lsp_server server = opened();
    handle(&server, did_change("2", "[{\"text\": " + json(text).dump() + "}]"));
    return server;
}

std::string at(int line, int character) {
    return "{" + text_document + R"(, "position": {"line": )" + std::to_string(line) +
           R"(, "character": )" + std::to_string(character) + "}}";
}

// Requests on documents of several shapes: a part of each answer.
TEST(LspServer, RequestsOnDocumentsOfEachShape) {
    const struct {
        const char* text;
        std::string body;
        const char* answer;
    } cases[] = {
        // Formatting: an edit where the text differs, none where it is
        // formatted already, and an error for a text with errors.
        {"return  1", request("textDocument/formatting", "{" + text_document + "}"),
         R"({"newText":"1\n","range":{"end":{"character":9,"line":0},"start":{"character":7,"line":0}}})"},
        {"return 1\n", request("textDocument/formatting", "{" + text_document + "}"),
         R"("result":[])"},
        {"return x", request("textDocument/formatting", "{" + text_document + "}"),
         "expected a constant after 'return'"},
        // Highlights: an if with its else, an if without, a place with no token.
        {"if (1) return 2 else return 3", request("textDocument/documentHighlight", at(0, 0)),
         R"("character":16)"},
        {"if (1) return 2 else return 3", request("textDocument/documentHighlight", at(0, 17)),
         R"("character":0)"},
        {"if (1) return 2", request("textDocument/documentHighlight", at(0, 0)),
         R"("result":[{"kind")"},
        {"return 1   ", request("textDocument/documentHighlight", at(0, 10)), R"("result":[])"},
        {"return 1 if (1) return 2 else return 3",
         request("textDocument/documentHighlight", at(0, 9)), R"("character":25)"},
        // Only an if and its else highlight each other.
        {"return 1 return 2", request("textDocument/documentHighlight", at(0, 0)),
         R"("result":[])"},
        // Formatting that only takes away: blank lines after, blanks before.
        {"return 1\n\n\n", request("textDocument/formatting", "{" + text_document + "}"),
         R"("newText":"")"},
        {"   return 1\n", request("textDocument/formatting", "{" + text_document + "}"),
         R"("newText":"")"},
        // An error before the range leaves its statements to be laid out.
        {"return x\nreturn  1\n",
         request("textDocument/rangeFormatting",
                 "{" + text_document +
                     R"(, "range": {"start": {"line": 1, "character": 0}, )"
                     R"("end": {"line": 1, "character": 9}}, "options": {}})"),
         R"("start":{"character":7,"line":1})"},
        // Hover names the statement a token is in.
        {"return 1", request("textDocument/hover", at(0, 0)), "STATEMENT_RETURN"},
        // Hover over an else names its if statement.
        {"if (1) return 2 else return 3", request("textDocument/hover", at(0, 17)),
         "STATEMENT_IF_ELSE"},
        // The outline names an if with an else so.
        {"if (1) return 2 else return 3",
         request("textDocument/documentSymbol", "{" + text_document + "}"),
         R"("name":"if (1) else")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.body);
        lsp_server server = opened_with(c.text);
        handled result = handle(&server, c.body);
        EXPECT_NE(result.output.find(c.answer), std::string::npos) << result.output;
        lsp_server_release(&server);
    }
}

// The client's position of a byte offset of an ASCII text.
std::string position_json(const std::string& text, size_t offset) {
    size_t line = 0, line_start = 0;
    for (size_t i = 0; i < offset; i++) {
        if (text[i] == '\n') line++, line_start = i + 1;
    }
    return R"({"line": )" + std::to_string(line) + R"(, "character": )" +
           std::to_string(offset - line_start) + "}";
}

// The requests at a place (a Position's JSON) of t.c.
std::vector<std::string> requests_at(const std::string& place) {
    std::string position = "{" + text_document + R"(, "position": )" + place + "}";
    return {
        request("textDocument/hover", position),
        request("textDocument/documentHighlight", position),
        request("textDocument/definition", position),
        request("textDocument/completion", position),
        request("textDocument/selectionRange",
                "{" + text_document + R"(, "positions": [)" + place + "]}"),
        request("textDocument/codeAction", "{" + text_document + R"(, "range": {"start": )" +
                                               place + R"(, "end": )" + place +
                                               R"(}, "context": {"diagnostics": []}})"),
    };
}

// The requests on the whole of t.c, and a range formatting at a place.
std::vector<std::string> whole_requests(const std::string& place) {
    std::string whole = "{" + text_document + "}";
    return {
        request("textDocument/documentSymbol", whole),
        request("textDocument/foldingRange", whole),
        request("textDocument/semanticTokens/full", whole),
        request("textDocument/formatting", whole),
        request("textDocument/rangeFormatting", "{" + text_document + R"(, "range": {"start": )" +
                                                    place + R"(, "end": )" + place +
                                                    R"(}, "options": {}})"),
    };
}

// A document changed again and again among more errors than are published,
// its gap left where each change put it: the diagnostics and every answer at
// a place (read through the gap), and now and then the whole document's
// answers, are those of the same text opened afresh.
TEST(LspServer, AnswersAfterChangesAreThoseOfTheTextOpenedAfresh) {
    std::string text;
    for (int i = 0; i < 1100; i++) text += "if (1) return 2\nelse return 3\nreturn x\n";
    lsp_server kept = opened_with(text);
    const char* const typed[] = {"x", "", "\n", "if (1) ", "else ", "return 3 ", "("};
    uint32_t random = 12345;
    auto next = [&](uint32_t n) {
        random = random * 1103515245u + 12345u;
        return (random >> 8) % n;
    };
    for (int step = 0; step < 30; step++) {
        // Around the middle, where the errors before and after are many.
        size_t start = text.size() / 3 + next(text.size() / 3);
        size_t end = start + (next(3) == 0 ? next(4) : 0);
        std::string inserted = typed[next(7)];
        std::string change = R"([{"range": {"start": )" + position_json(text, start) +
                             R"(, "end": )" + position_json(text, end) + R"(}, "text": )" +
                             json(inserted).dump() + "}]";
        text.replace(start, end - start, inserted);
        SCOPED_TRACE(testing::Message() << "step " << step << " at " << start);
        lsp_server fresh = opened_with(text);
        std::string published = handle(&kept, did_change("2", change)).output;
        ASSERT_NE(published.find("too many errors"), std::string::npos);
        ASSERT_EQ(published, handle(&fresh, did_change("2", "[]")).output);
        for (size_t at : {start > 30 ? start - 30 : 0, start, start + 2, start + 20}) {
            for (const std::string& r :
                 requests_at(position_json(text, std::min(at, text.size())))) {
                ASSERT_EQ(handle(&kept, r).output, handle(&fresh, r).output) << r;
            }
        }
        // Unsettled still: the requests above read through the gap.
        ASSERT_EQ(kept.documents.at(uri).parsed->statements, nullptr);
        ASSERT_EQ(kept.documents.at(uri).parsed->errors, nullptr);
        // Now and then the whole document's, some of which settle it.
        if (step % 10 == 9) {
            for (const std::string& r : whole_requests(position_json(text, start))) {
                ASSERT_EQ(handle(&kept, r).output, handle(&fresh, r).output) << r;
            }
        }
        lsp_server_release(&fresh);
    }
    lsp_server_release(&kept);
}

// Memory running out at any one allocation of a change read in part: the
// document is read whole again, and the diagnostics are those of a fresh
// reading.
TEST(LspServer, AChangeThatRunsOutOfMemoryIsReadWholeAgain) {
    std::string inserted;
    for (int i = 0; i < 100; i++) inserted += "if (1 return 2\n";
    std::string insert = R"([{"range": {"start": {"line": 1, "character": 0}, )"
                         R"("end": {"line": 1, "character": 0}}, "text": )" +
                         json(inserted).dump() + "}]";
    std::string full =
        "[{\"text\": " + json("x\n" + inserted + "return 1\nretrun 3\n").dump() + "}]";
    lsp_server fresh = opened();
    std::string want = handle(&fresh, did_change("3", full)).output;
    lsp_server_release(&fresh);
    ASSERT_NE(want.find("expected ')'"), std::string::npos) << want;
    each_allocation_failing([&](long n) {
        lsp_server server = opened_with("x\nreturn 1\nretrun 3\n");
        fail_allocation(n);
        EXPECT_EQ(handle(&server, did_change("3", insert)).output, want);
        lsp_server_release(&server);
    });
}

// Memory running out at any one allocation of the reading of an opened
// text: one diagnostic says so, every request on the document gets an
// answer, and the next change reads it whole again.
TEST(LspServer, ATextWhoseReadingRunsOutOfMemory) {
    const char* text = "if (1) return 2 else return 3\nretrun 3\n";
    lsp_server fresh = opened_with(text);
    std::string want = handle(&fresh, did_change("3", "[]")).output;
    lsp_server_release(&fresh);
    const std::string requests[] = {
        request("textDocument/semanticTokens/full", "{" + text_document + "}"),
        request("textDocument/documentSymbol", "{" + text_document + "}"),
        request("textDocument/foldingRange", "{" + text_document + "}"),
        request("textDocument/selectionRange",
                "{" + text_document + R"(, "positions": [{"line": 0, "character": 0}]})"),
        request("textDocument/formatting", "{" + text_document + "}"),
        request("textDocument/rangeFormatting",
                "{" + text_document +
                    R"(, "range": {"start": {"line": 0, "character": 0}, )"
                    R"("end": {"line": 1, "character": 0}}, "options": {}})"),
        request("textDocument/documentHighlight", at(0, 0)),
        request("textDocument/hover", at(0, 0)),
        request("textDocument/definition", at(0, 0)),
        request("textDocument/completion", at(0, 0)),
        request("textDocument/codeAction",
                "{" + text_document +
                    R"(, "range": {"start": {"line": 0, "character": 0}, )"
                    R"("end": {"line": 1, "character": 0}}, "context": {"diagnostics": []}})"),
    };
    // Opened again, the text is read whole.
    std::string open_again =
        std::string(R"({"jsonrpc": "2.0", "method": "textDocument/didOpen", )") +
        R"("params": {"textDocument": {"uri": ")" + uri +
        R"(", "languageId": "c", "version": 2, "text": )" + json(text).dump() + "}}}";
    bool out_of_memory_seen = false;
    each_allocation_failing([&](long n) {
        lsp_server server = opened();
        fail_allocation(n);
        handled read = handle(&server, open_again);
        if (!allocation_failed()) fail_allocation(-1);
        if (read.output.find("ran out of memory") != std::string::npos) {
            out_of_memory_seen = true;
            for (const std::string& body : requests) {
                SCOPED_TRACE(body);
                std::string answer = handle(&server, body).output;
                EXPECT_TRUE(answer.find("\"result\"") != std::string::npos ||
                            answer.find("\"error\"") != std::string::npos)
                    << answer;
            }
        }
        EXPECT_EQ(handle(&server, did_change("3", "[]")).output, want);
        lsp_server_release(&server);
    });
    EXPECT_TRUE(out_of_memory_seen);
}

// The bodies of the messages sent, without their headers, one a line.
std::string bodies(const std::string& output) {
    std::string result;
    for (size_t at = output.find("\r\n\r\n"); at != std::string::npos;) {
        size_t next = output.find("Content-Length: ", at);
        result += output.substr(at + 4, next == std::string::npos ? next : next - at - 4) + "\n";
        at = next == std::string::npos ? next : output.find("\r\n\r\n", next);
    }
    return result;
}

std::string range_formatting(int start_line, int start_character, int end_line, int end_character) {
    return request("textDocument/rangeFormatting",
                   "{" + text_document + R"(, "range": {"start": {"line": )" +
                       std::to_string(start_line) + R"(, "character": )" +
                       std::to_string(start_character) + R"(}, "end": {"line": )" +
                       std::to_string(end_line) + R"(, "character": )" +
                       std::to_string(end_character) + R"(}}, "options": {}})");
}

// Formatting's whole answers: the one edit over what the layout changes,
// none, or the refusal with its message.
TEST(LspServer, FormattingAnswers) {
    const std::string whole = request("textDocument/formatting", "{" + text_document + "}");
    const std::string result = R"({"id":9,"jsonrpc":"2.0","result":)";
    const struct {
        std::string text;
        std::string body;
        std::string answer;  // the bodies sent
    } cases[] = {
        {"return 1\n", whole, result + "[]}\n"},
        {"", whole, result + "[]}\n"},
        {"return  1", whole,
         result + R"([{"newText":"1\n","range":{"end":{"character":9,"line":0},)" +
             R"("start":{"character":7,"line":0}}}]})" + "\n"},
        {"  \n", whole,
         result + R"([{"newText":"","range":{"end":{"character":0,"line":1},)" +
             R"("start":{"character":0,"line":0}}}]})" + "\n"},
        // The text grows: the layout's bytes escaped, line ends among them.
        {"if(1)return 2", whole,
         result +
             R"([{"newText":" (1)\n    return 2\n","range":{"end":{"character":13,"line":0},)" +
             R"("start":{"character":2,"line":0}}}]})" + "\n"},
        // Only the common end's bytes stay: "\r" is replaced, "\n" kept.
        {"return 1\r\nreturn 2\r\n", whole,
         result + R"([{"newText":"\nreturn 2","range":{"end":{"character":8,"line":1},)" +
             R"("start":{"character":8,"line":0}}}]})" + "\n"},
        // The range's statements, less the layout's last line end.
        {"return  1\nreturn  2\nreturn  3\n", range_formatting(1, 0, 1, 3),
         result + R"([{"newText":"","range":{"end":{"character":8,"line":1},)" +
             R"("start":{"character":7,"line":1}}}]})" + "\n"},
        {"return 1\nif (1)   return 2  \n", range_formatting(1, 0, 1, 0),  // 3 of 4 blanks kept
         result + R"([{"newText":"\n ","range":{"end":{"character":6,"line":1},)" +
             R"("start":{"character":6,"line":1}}}]})" + "\n"},
        {"return 1\n", range_formatting(0, 0, 0, 8), result + "[]}\n"},
        // Refused: said in a message, and the request fails.
        {"return x", whole,
         R"({"jsonrpc":"2.0","method":"window/showMessage","params":{"message":"minicc-lsp: )"
         R"(the document is not formatted: line 1, column 8: expected a constant after )"
         R"('return', found identifier 'x'","type":1}})"
         "\n"
         R"({"error":{"code":-32803,"message":"expected a constant after 'return', found )"
         R"(identifier 'x'"},"id":9,"jsonrpc":"2.0"})"
         "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped(c.text) + " " + c.body);
        lsp_server server = opened_with(c.text);
        EXPECT_EQ(bodies(handle(&server, c.body).output), c.answer);
        lsp_server_release(&server);
    }
}

// Request 9's answer as the server wrote it when it held the whole text
// that replaces bytes [start, end) of t.c: the edit replacement_edit makes
// of it, if any, as write_text_edits writes it, in fix all's code action
// (none offered if no edit) if fix_all.
std::string answer_of_replacement(lsp_server* server, size_t start, size_t end,
                                  const char* replacement, size_t length, bool fix_all) {
    const ::text_document* document = &server->documents.at(uri);
    text_edit replaced;
    bool changed = replacement_edit(document, start, end, replacement, length, &replaced);
    const text_edit* edit = changed ? &replaced : nullptr;
    text_view view = text_document_view(document, server->encoding);
    message_output out = message_output_start();
    rpc_id id = {RPC_ID_NUMBER, "9"};
    rpc_result_begin(&out, &id);
    if (!fix_all) {
        write_text_edits(&out, &view, edit, edit ? 1 : 0);
    } else if (edit) {
        append_text(&out, R"([{"edit":{"changes":{"file:///t.c":)");
        write_text_edits(&out, &view, edit, 1);
        append_text(
            &out, R"(}},"kind":"source.fixAll","title":"Fix all: apply every fix in the file"}])");
    } else {
        append_text(&out, "[]");
    }
    EXPECT_TRUE(rpc_end(&out));
    std::string answer(message_output_data(&out), message_output_size(&out));
    message_output_release(&out);
    return answer;
}

// The answer from the whole layout of bytes [start, end) (less its last
// line end if asked).
std::string answer_from_layout(lsp_server* server, size_t start, size_t end,
                               bool without_last_line_end) {
    const std::string& text = server->documents.at(uri).text;
    formatted_source layout;
    format_source((const uint8_t*)text.data() + start, end - start, &layout);
    EXPECT_EQ(layout.status, FORMAT_DONE);
    size_t length = layout.length;
    if (without_last_line_end && length > 0) length--;
    std::string answer = answer_of_replacement(server, start, end, layout.text, length, false);
    free(layout.text);
    return answer;
}

// Generated sources, formatted and then lightly changed: the whole
// document's answer, and a range's over all its statements, are those from
// the whole layout.
TEST(LspServer, FormattingAnswersAreThoseFromTheWholeLayout) {
    std::mt19937 random(12);
    auto pick = [&](int n) { return (int)(random() % (uint32_t)n); };
    const char* statements[] = {"return 1", "if (1) return 2", "if (3) return 4 else return 5",
                                "if (6) if (7) return 8 else if (9) return 0 else return 1"};
    const char* inserted[] = {" ", "\n", "\r\n", "\n\n", "    ", "\t", " return 3 "};
    for (int round = 0; round < 400; round++) {
        std::string text;
        for (int i = pick(6); i > 0; i--) {
            text += statements[pick(4)];
            text += pick(4) == 0 ? "\n\n" : "\n";
        }
        for (int changes = pick(4); changes > 0; changes--) {
            text.insert((size_t)pick((int)text.size() + 1), inserted[pick(7)]);
        }
        SCOPED_TRACE(escaped(text));
        lsp_server server = opened_with(text);
        const minicc_document* parsed = server.documents.at(uri).parsed;
        if (parsed->error_count > 0) {
            lsp_server_release(&server);
            continue;
        }
        std::string whole = request("textDocument/formatting", "{" + text_document + "}");
        ASSERT_EQ(handle(&server, whole).output,
                  answer_from_layout(&server, 0, text.size(), false));
        if (parsed->statement_count > 0) {
            size_t start = (size_t)parsed->statements[0].start.offset, end = 0;
            for (size_t i = 0; i < parsed->statement_count; i++) {
                if (parsed->statements[i].parent < 0) {
                    end = (size_t)parsed->statements[i].end.offset;
                }
            }
            std::string all = range_formatting(0, 0, 1 << 20, 0);
            ASSERT_EQ(handle(&server, all).output, answer_from_layout(&server, start, end, true));
        }
        lsp_server_release(&server);
    }
}

// Memory running out at any one allocation of either layout: a clean error,
// or the whole answer.
TEST(LspServer, FormattingThatRunsOutOfMemory) {
    std::string text;
    for (int i = 0; i < 300; i++) text += "if (1) return  2 else return 3\n";
    const std::string requests[] = {
        request("textDocument/formatting", "{" + text_document + "}"),
        range_formatting(100, 0, 200, 0),
    };
    for (const std::string& body : requests) {
        SCOPED_TRACE(body);
        lsp_server fresh = opened_with(text);
        std::string want = handle(&fresh, body).output;
        lsp_server_release(&fresh);
        ASSERT_NE(want.find("newText"), std::string::npos);
        bool first_failed = false, second_failed = false;
        each_allocation_failing([&](long n) {
            lsp_server server = opened_with(text);
            fail_allocation(n);
            std::string answer = bodies(handle(&server, body).output);
            if (allocation_failed()) {
                // The first layout's refusal is shown too; the second's
                // fails the answer begun.
                bool refused = answer.find("not formatted: out of memory") != std::string::npos;
                first_failed |= refused;
                second_failed |= !refused;
                const char* error = refused ? R"("message":"out of memory"},"id":9)"
                                            : R"("message":"out of memory writing the answer"})";
                EXPECT_NE(answer.find(error), std::string::npos) << answer;
            } else {
                EXPECT_EQ(answer, bodies(want));
            }
            lsp_server_release(&server);
        });
        EXPECT_TRUE(first_failed);
        EXPECT_TRUE(second_failed);
    }
}

// A codeAction of fix all only, over the text's start.
const std::string fix_all_request = request(
    "textDocument/codeAction",
    "{" + text_document +
        R"(, "range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 0}},)"
        R"( "context": {"diagnostics": [], "only": ["source.fixAll"]}})");

// Fix all's answers: its one edit over what the fixes change, each fix
// applied in one round or more, and none where no fix applies.
TEST(LspServer, FixAllAnswers) {
    const std::string head =
        R"({"id":9,"jsonrpc":"2.0","result":[{"edit":{"changes":{"file:///t.c":[{"newText":)";
    const std::string tail =
        R"(]}},"kind":"source.fixAll","title":"Fix all: apply every fix in the file"}]})";
    const struct {
        std::string text;
        std::string answer;  // the body sent
    } cases[] = {
        // Only what differs: "ru" of "retrun" becomes "ur".
        {"retrun 1", head + R"("ur","range":{"end":{"character":5,"line":0},)" +
                         R"("start":{"character":3,"line":0}}})" + tail},
        // Fixes all over the text: one edit from the first to the last.
        {"retrun 1\nreturn 2;\nIf (3) return 4\n",
         head + R"("urn 1\nreturn 2\ni","range":{"end":{"character":1,"line":2},)" +
             R"("start":{"character":3,"line":0}}})" + tail},
        // A round more: '(' brings the missing ')' to light.
        {"return 0\nif 1 return 2\n", head + R"x("(1)","range":{"end":{"character":4,"line":1},)x" +
                                          R"("start":{"character":3,"line":1}}})" + tail},
        {"return 1;\nretrun 2\nreturn 3;", head + R"("\nreturn 2\nreturn 3","range":{"end":)" +
                                               R"({"character":9,"line":2},"start":)" +
                                               R"({"character":8,"line":0}}})" + tail},
        // No fix for this error, or no error: nothing offered.
        {"return x", R"({"id":9,"jsonrpc":"2.0","result":[]})"},
        {"return 1", R"({"id":9,"jsonrpc":"2.0","result":[]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        lsp_server server = opened_with(c.text);
        EXPECT_EQ(bodies(handle(&server, fix_all_request).output), c.answer + "\n");
        lsp_server_release(&server);
    }
}

// Fix all's answer from fix_source's whole text.
std::string fix_all_from_fixed_text(lsp_server* server) {
    const std::string& text = server->documents.at(uri).text;
    fixed_source fixed;
    fix_source((const uint8_t*)text.data(), text.size(), &fixed);
    EXPECT_NE(fixed.status, FIX_NO_MEMORY);
    std::string answer =
        answer_of_replacement(server, 0, text.size(), fixed.text, fixed.length, true);
    free(fixed.text);
    return answer;
}

// Generated sources with errors, some fixed in more than one round, and
// changed in place (so that the document's records of its errors stand on
// either side of a gap): the answer is the one from the whole fixed text.
TEST(LspServer, FixAllAnswersAreThoseFromTheFixedText) {
    std::mt19937 random(7);
    auto pick = [&](int n) { return (int)(random() % (uint32_t)n); };
    const char* statements[] = {"return 1",
                                "retrun 2",
                                "return 3;",
                                "if 1 return 4",
                                "if (5 return 6",
                                "If (7) return 8",
                                "return x",
                                "if (1) retrun 2 esle return 3",
                                "return \xc3\xa9",
                                "if 1) return 2",
                                "if (1 if 2 return 3",
                                "return 1;;",
                                ";",
                                "if 1 if (2 retrun 3"};
    const int kinds = (int)(sizeof statements / sizeof statements[0]);
    for (int round = 0; round < 300; round++) {
        std::string text;
        for (int i = pick(8); i > 0; i--) {
            text += statements[pick(kinds)];
            text += pick(3) == 0 ? " " : "\n";
        }
        SCOPED_TRACE(escaped(text));
        lsp_server server = opened_with(text);
        ASSERT_EQ(handle(&server, fix_all_request).output, fix_all_from_fixed_text(&server));
        // A statement typed in the middle.
        std::string typed = statements[pick(kinds)] + std::string("\n");
        size_t at = text.find('\n', text.size() / 2);
        if (at == std::string::npos) at = text.size();
        std::string change = R"([{"range": {"start": )" + position_json(text, at) + R"(, "end": )" +
                             position_json(text, at) + R"(}, "text": )" + json(typed).dump() + "}]";
        handle(&server, did_change("3", change));
        ASSERT_EQ(handle(&server, fix_all_request).output, fix_all_from_fixed_text(&server));
        lsp_server_release(&server);
    }
}

// Memory running out at any one allocation of the rounds after the first:
// a clean error, or the whole answer.
TEST(LspServer, FixAllThatRunsOutOfMemory) {
    std::string text;
    for (int i = 0; i < 300; i++) text += "if 1 return 2\nretrun 3\n";
    lsp_server fresh = opened_with(text);
    std::string want = handle(&fresh, fix_all_request).output;
    lsp_server_release(&fresh);
    ASSERT_NE(want.find("newText"), std::string::npos);
    bool failed_seen = false;
    each_allocation_failing([&](long n) {
        lsp_server server = opened_with(text);
        fail_allocation(n);
        std::string answer = bodies(handle(&server, fix_all_request).output);
        if (allocation_failed()) {
            failed_seen = true;
            EXPECT_EQ(answer, R"({"error":{"code":-32803,"message":"out of memory writing the )"
                              R"(answer"},"id":9,"jsonrpc":"2.0"})"
                              "\n");
        } else {
            EXPECT_EQ(answer, bodies(want));
        }
        lsp_server_release(&server);
    });
    EXPECT_TRUE(failed_seen);
}

// An answer too large for the memory left is replaced by an error that says
// so: the outline's, and a formatting's where its text is laid out (the
// output's block cannot grow to hold it) and where it is escaped (the text
// fits in the block, its escape does not).
TEST(LspServerDeath, AnAnswerTooLargeForTheMemoryLeft) {
    if (!address_space_is_limitable) GTEST_SKIP() << "the address space cannot be limited";
    const struct {
        const char* unit;
        int copies;
        const char* method;
        size_t limit;  // the memory left
    } cases[] = {
        {"return 1\n", 1 << 19, "textDocument/documentSymbol", 16u << 20},
        {"return  1\n", 1 << 21, "textDocument/formatting", 24u << 20},
        // Each copy's layout is 9 bytes, its escape 10: the text of 15 MiB
        // fits in a block of 16 MiB, its escape does not.
        {"return  1\n", 15 * (1 << 20) / 9, "textDocument/formatting", 24u << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EXIT(
            {
                std::string text;
                for (int i = 0; i < c.copies; i++) text += c.unit;
                lsp_server server = opened_with(text);
                std::string body = request(c.method, "{" + text_document + "}");
                message_output_clear(&server.output);
                limit_address_space(c.limit);
                lsp_server_handle(&server, body.data(), body.size());
                std::string answer(message_output_data(&server.output),
                                   message_output_size(&server.output));
                fprintf(stderr, "%s", answer.substr(answer.find("\r\n\r\n") + 4).c_str());
                exit(0);
            },
            testing::ExitedWithCode(0),
            R"(^\{"error":\{"code":-32803,"message":"out of memory writing the answer"\},"id":9,"jsonrpc":"2.0"\}$)");
    }
}

// Messages that are not JSON-RPC 2.0, or neither a request, a notification
// nor a response, are invalid requests.
TEST(JsonRpc, VersionMustBeTwo) {
    const char* const bodies[] = {
        R"({"id": 1, "method": "shutdown"})",
        R"({"jsonrpc": 2, "id": 1, "method": "shutdown"})",
        R"({"jsonrpc": "1.0", "id": 1, "method": "shutdown"})",
        R"({"jsonrpc": "2.0", "id": 1.5, "method": "shutdown"})",
        R"({"jsonrpc": "2.0", "id": 1, "method": 3})",
        R"({"jsonrpc": "2.0", "result": 1})",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        lsp_server server = opened();
        handled result = handle(&server, body);
        EXPECT_NE(result.output.find("-32600"), std::string::npos) << result.output;
        lsp_server_release(&server);
    }
}

// Each method's row stands at its value and is found by its name; another
// name is no method.
TEST(LspServer, MethodRows) {
    for (uint32_t m = 0; m < METHOD_UNKNOWN; m++) {
        const method_fact* fact = method_fact_of((lsp_method)m);
        SCOPED_TRACE(fact->name);
        EXPECT_EQ(fact->method, (lsp_method)m);
        EXPECT_EQ(method_named(fact->name), fact);
    }
    EXPECT_EQ(method_named("textDocument/references")->method, METHOD_UNKNOWN);
    EXPECT_EQ(method_named("")->method, METHOD_UNKNOWN);
    EXPECT_EQ(method_fact_of((lsp_method)99)->method, METHOD_UNKNOWN);
}

// Versions at the ends of the 32-bit integers are taken; one past either
// end is refused and leaves the document's.
TEST(LspServer, VersionsOfThirtyTwoBits) {
    const struct {
        const char* version;
        int32_t kept;
    } cases[] = {
        {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"2147483648", 1},
        {"-2147483649", 1},        {"9223372036854775808", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        lsp_server server = opened();
        handled result = handle(&server, did_change(c.version, R"([{"text": "return 2"}])"));
        const ::text_document& document = server.documents.at(uri);
        EXPECT_EQ(document.version, c.kept);
        EXPECT_EQ(document.text, c.kept == 1 ? "return 1" : "return 2");
        EXPECT_EQ(result.output.empty(), c.kept == 1) << result.output;
        lsp_server_release(&server);
    }
}

// The keywords offered where the cursor stands, marked '|'.
TEST(Completion, KeywordsAtEachKindOfPlace) {
    const uint32_t statement = 1u << TOKEN_IF | 1u << TOKEN_RETURN;
    const uint32_t with_else = statement | 1u << TOKEN_ELSE;
    const struct {
        const char* marked;
        uint32_t keywords;
    } cases[] = {
        {"|", statement},
        {"  |  return 1", statement},
        {"if (1) return 2 |", with_else},
        {"if (1) return 2 e|lse return 3", with_else},
        {"if (1) return 2 else |", statement},
        {"if (1) if (2) return 3 else return 4 |", with_else},
        {"return |", 0},
        {"if (1|", 0},
        {"if (1)|", statement},
        {"if (1) return x |", with_else},
        {"return 1; |", statement},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marked);
        std::string text = c.marked;
        size_t at = text.find('|');
        text.erase(at, 1);
        EXPECT_EQ(keywords_at((const uint8_t*)text.data(), text.size(), at, nullptr), c.keywords);
    }
}

// A fix's title names its edits, with the source's bytes escaped.
TEST(CodeActions, FixTitles) {
    const struct {
        const char* text;
        const char* title;
    } cases[] = {
        {"retrun 1", "Replace 'retrun' with 'return'"},
        {"if 1) return 2", "Insert '('"},
        {"if (1 return 2", "Insert ')'"},
        {"return 1;return 2", "Delete ';'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        lsp_server server = opened_with(c.text);
        const ::text_document& document = server.documents.at(uri);
        ASSERT_EQ(document.parsed->error_count, 1u);
        size_t count = 0;
        const minicc_edit* fix = minicc_document_fix(document.parsed, 0, &count);
        EXPECT_EQ(fix_title(&document, fix, count), c.title);
        lsp_server_release(&server);
    }
}

}  // namespace
