// minicc-lsp: the language server, over standard input and output. Each
// message is read whole, handled, and its answers are written before the
// next one is read, so that a change's diagnostics go out at once.
#include <errno.h>
#include <malloc.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "command_line.h"
#include "json_rpc.h"
#include "lsp_server.h"
#include "message_reader.h"
#include "minicc_version.h"

static const char usage[] = "usage: minicc-lsp [--stdio | --help | --version]\n";

static const char help[] =
    "A language server for minicc over standard input and output (the Language\n"
    "Server Protocol, JSON-RPC with Content-Length framing). An editor starts it;\n"
    "it answers until the exit notification.\n"
    "\n"
    "  --stdio         talk over standard input and output (the default)\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

// All or nothing for the client: a message is written whole, or the server
// ends, so that no partial message is left on standard output.
static bool write_all(int fd, const char* text, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t wrote = write(fd, text + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += (size_t)wrote;
    }
    return true;
}

static int serve() {
    // A client that goes away shows as a failed write, not as a signal.
    signal(SIGPIPE, SIG_IGN);
    // A document's text and its copies are megabytes each, made and freed
    // on every change. Blocks from 1 MiB up are mapped, so that a freed one
    // goes back to the system at once; left to itself, the C library raises
    // that bound as such blocks are freed, and later ones are taken from
    // the heap, where freed ones stay resident between live ones.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    lsp_server server = lsp_server_start();
    message_reader reader = message_reader_start(0);
    int status = 1;
    for (;;) {
        const char* body = nullptr;
        size_t length = 0;
        std::string problem;
        message_status read = message_read(&reader, &body, &length, &problem);
        if (read == MESSAGE_BROKEN) {
            fprintf(stderr, "minicc-lsp: %s\n", problem.c_str());
            break;
        }
        if (read == MESSAGE_END) {
            // Even after shutdown: only exit ends a session well.
            fprintf(stderr, "minicc-lsp: the input ended before exit\n");
            break;
        }
        rpc_message message = rpc_read(body, length);
        // The body goes before the work: a document opened whole is read
        // without its message beside it.
        message_reader_drop_taken(&reader);
        lsp_server_handle_message(&server, &message);
        if (!write_all(1, message_output_data(&server.output),
                       message_output_size(&server.output))) {
            fprintf(stderr, "minicc-lsp: cannot write to standard output: %s\n",
                    strerror(errno ? errno : EIO));
            break;
        }
        message_output_clear(&server.output);
        if (server.exiting) {
            status = lsp_server_status(&server);
            break;
        }
    }
    lsp_server_release(&server);
    return status;
}

int main(int argc, char** argv) {
    if (argc == 1) return serve();
    // Editors often start a server with --stdio: it is the only transport.
    if (argc == 2 && strcmp(argv[1], "--stdio") == 0) return serve();
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        printf("%s\n", usage);
        return write_stdout_text(help);
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        return write_stdout_text("minicc-lsp " MINICC_VERSION "\n");
    }
    return wrong_usage("minicc-lsp", "unknown option", argv[1], usage);
}
