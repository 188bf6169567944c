// JSON-RPC 2.0 messages: reading a body into a request, a notification or a
// response, and writing the envelope of each answer. The JSON read is
// nlohmann's, built without exceptions: every member is looked at through
// the checked accessors below, never by a lookup that would end the process
// on a missing key or a wrong type. What is written goes straight into the
// output as text.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <nlohmann/json.hpp>
#include <string>

#include "message_output.h"

using json = nlohmann::json;

enum rpc_error_code : int32_t {
    RPC_PARSE_ERROR = -32700,
    RPC_INVALID_REQUEST = -32600,
    RPC_METHOD_NOT_FOUND = -32601,
    RPC_INVALID_PARAMS = -32602,
    RPC_SERVER_NOT_INITIALIZED = -32002,
    RPC_REQUEST_FAILED = -32803,
};

enum rpc_kind : uint32_t {
    RPC_REQUEST = 0,       // method, params, id
    RPC_NOTIFICATION = 1,  // method, params
    RPC_RESPONSE = 2,      // an answer to a request of ours
    RPC_NOT_JSON = 3,      // problem says why
    RPC_INVALID = 4,       // JSON, but not a message: problem says why; id if it had one
};

enum rpc_id_kind : uint32_t {
    RPC_ID_NONE = 0,  // written as null
    RPC_ID_NUMBER = 1,
    RPC_ID_STRING = 2,
};

// A request's id, given back as it came.
struct rpc_id {
    rpc_id_kind kind;
    std::string text;  // a number's digits, or the string
};

struct rpc_message {
    rpc_kind kind;
    rpc_id id;
    std::string method;
    json params;  // an object or an array; null when absent
    const char* problem;
};

rpc_message rpc_read(const char* body, size_t length);

// A result's message: rpc_result_begin, the result's JSON, rpc_end; a
// notification's: rpc_notification_begin, the params' JSON, rpc_end. False
// from the end, with the message taken back, if memory ran out: a request
// is then answered with an error, a notification is not sent.
void rpc_result_begin(message_output* out, const rpc_id* id);
void rpc_notification_begin(message_output* out, const char* method);
bool rpc_end(message_output* out);

// A whole error message.
void rpc_error(message_output* out, const rpc_id* id, int32_t code, const std::string& message);

// The member key of an object, or null when value is not an object or has no
// such member.
const json* json_member(const json* value, const char* key);
json* json_member(json* value, const char* key);
bool json_string(const json* value, std::string* out);
// As json_string, but the string is moved out of value, which keeps an empty
// one: a document's text is not held twice.
bool json_take_string(json* value, std::string* out);
// An integer from 0 to INT32_MAX (the protocol's uinteger as positions use it).
bool json_uinteger(const json* value, uint32_t* out);
