// The language server: its lifecycle, its open documents, and the answer to
// each message, as the framed messages to send back.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>

#include "message_output.h"
#include "text_document.h"
#include "text_position.h"

struct rpc_message;

struct lsp_server {
    bool initialized;  // initialize was answered
    bool shut_down;    // shutdown was answered
    bool exiting;      // exit was received: the process ends
    position_encoding encoding;
    bool snippets;  // the client takes completion items as snippets
    std::map<std::string, text_document> documents;  // by URI
    message_output output;                           // framed messages for the client, in order
};

lsp_server lsp_server_start();

// The methods the server knows, each with its name and what it needs before
// it is handled; one switch on them routes each message.
enum lsp_method : uint32_t {
    METHOD_INITIALIZE = 0,
    METHOD_INITIALIZED = 1,
    METHOD_SHUTDOWN = 2,
    METHOD_EXIT = 3,
    METHOD_DID_OPEN = 4,
    METHOD_DID_CHANGE = 5,
    METHOD_DID_CLOSE = 6,
    METHOD_SEMANTIC_TOKENS = 7,
    METHOD_DOCUMENT_SYMBOL = 8,
    METHOD_FOLDING_RANGE = 9,
    METHOD_SELECTION_RANGE = 10,
    METHOD_DOCUMENT_HIGHLIGHT = 11,
    METHOD_HOVER = 12,
    METHOD_DEFINITION = 13,
    METHOD_COMPLETION = 14,
    METHOD_CODE_ACTION = 15,
    METHOD_FORMATTING = 16,
    METHOD_RANGE_FORMATTING = 17,
    METHOD_UNKNOWN = 18,  // any other name
};

enum method_need : uint32_t {
    NEED_NOTHING = 0,   // handled as it comes
    NEED_DOCUMENT = 1,  // textDocument names an open document
    NEED_POSITION = 2,  // that, and a position in it
    NEED_RANGE = 3,     // that, and a range of it
};

struct method_fact {
    lsp_method method;
    const char* name;
    bool request;  // a request; else a notification
    method_need need;
    // It reads every statement, in the document's public arrays: the
    // document is settled first. The others read through the gap a change
    // leaves, at the few places they look.
    bool whole;
};

// The row of a method; METHOD_UNKNOWN's for a name the server does not know.
const method_fact* method_fact_of(lsp_method method);
const method_fact* method_named(const std::string& name);

// Handles one message's body, appending what it answers to server->output.
void lsp_server_handle(lsp_server* server, const char* body, size_t length);

// The same for a message read already (rpc_read), so that its body can be
// let go of before the work it asks for; strings may be moved out of it.
void lsp_server_handle_message(lsp_server* server, rpc_message* m);

// The exit status: 0 once shutdown was answered, else 1.
int lsp_server_status(const lsp_server* server);

void lsp_server_release(lsp_server* server);
