// The language server over arbitrary input: the bytes, after an initialize
// and the opening of a document, are the client's stream, read by the
// server's message reader from a file descriptor as the command reads its
// standard input. Nothing may crash or hang, and every answer must be a
// whole message: one Content-Length header and that many bytes of JSON.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>

#include "lsp_server.h"
#include "message_reader.h"

static void check(bool condition) {
    if (!condition) abort();
}

static std::string framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The whole of output is messages, each of them JSON.
static void check_messages(const std::string& output) {
    static const char header[] = "Content-Length: ";
    size_t at = 0;
    while (at < output.size()) {
        check(output.compare(at, sizeof header - 1, header) == 0);
        at += sizeof header - 1;
        size_t length = 0;
        while (at < output.size() && output[at] >= '0' && output[at] <= '9') {
            length = length * 10 + (size_t)(output[at++] - '0');
        }
        check(output.compare(at, 4, "\r\n\r\n") == 0);
        at += 4;
        check(at + length <= output.size());
        const char* body = output.data() + at;
        check(nlohmann::json::accept(body, body + length));
        at += length;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the position encoding.
    bool utf8 = size > 0 && (data[0] & 1);
    std::string input = framed(
        std::string("{\"jsonrpc\":\"2.0\",\"id\":0,\"method\":\"initialize\",\"params\":{") +
        (utf8 ? "\"capabilities\":{\"general\":{\"positionEncodings\":[\"utf-8\"]}}" : "") + "}}");
    input += framed(
        "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":"
        "{\"uri\":\"file:///f.c\",\"languageId\":\"c\",\"version\":1,\"text\":"
        "\"if (1) return 2 else\\r\\n  if (3) return \\ud83d\\ude00 retrun 4\\n\\u00e9 return "
        "5\"}}}");
    input.append((const char*)data, size);

    int fd = memfd_create("fuzz_lsp", 0);
    check(fd >= 0);
    check(write(fd, input.data(), input.size()) == (ssize_t)input.size());
    check(lseek(fd, 0, SEEK_SET) == 0);

    lsp_server server = lsp_server_start();
    message_reader reader = message_reader_start(fd);
    for (;;) {
        const char* body = nullptr;
        size_t length = 0;
        std::string problem;
        message_status status = message_read(&reader, &body, &length, &problem);
        if (status != MESSAGE_READ) {
            check(!problem.empty() || status == MESSAGE_END);
            break;
        }
        lsp_server_handle(&server, body, length);
        check_messages(
            std::string(message_output_data(&server.output), message_output_size(&server.output)));
        message_output_clear(&server.output);
        if (server.exiting) break;
    }
    lsp_server_release(&server);
    close(fd);
    return 0;
}
