// The language server: its lifecycle, its open documents, and the answer to
// each message, as the framed messages to send back.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>

#include "text_document.h"
#include "text_position.h"

struct lsp_server {
    bool initialized;  // initialize was answered
    bool shut_down;    // shutdown was answered
    bool exiting;      // exit was received: the process ends
    position_encoding encoding;
    std::map<std::string, text_document> documents;  // by URI
    std::string output;                              // framed messages for the client, in order
};

lsp_server lsp_server_start();

// Handles one message's body, appending what it answers to server->output.
void lsp_server_handle(lsp_server* server, const char* body, size_t length);

// The exit status: 0 once shutdown was answered, else 1.
int lsp_server_status(const lsp_server* server);

void lsp_server_release(lsp_server* server);
