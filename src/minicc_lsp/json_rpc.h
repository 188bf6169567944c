// JSON-RPC 2.0 messages: reading a body into a request, a notification or a
// response, and writing answers as framed messages. The JSON is nlohmann's,
// built without exceptions: every member is looked at through the checked
// accessors below, never by a lookup that would end the process on a
// missing key or a wrong type.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <nlohmann/json.hpp>
#include <string>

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

struct rpc_message {
    rpc_kind kind;
    json id;  // a number or a string; null when there is none
    std::string method;
    json params;  // an object or an array; null when absent
    const char* problem;
};

rpc_message rpc_read(const char* body, size_t length);

// The answers, each as one framed message ready to write. The result and
// the params are moved into the message, never copied: a document's
// symbols or tokens are megabytes of JSON.
std::string rpc_result(const json& id, json result);
std::string rpc_error(const json& id, int32_t code, const std::string& message);
std::string rpc_notification(const char* method, json params);

// The member key of an object, or null when value is not an object or has no
// such member.
const json* json_member(const json* value, const char* key);
bool json_string(const json* value, std::string* out);
// An integer from 0 to INT32_MAX (the protocol's uinteger as positions use it).
bool json_uinteger(const json* value, uint32_t* out);
