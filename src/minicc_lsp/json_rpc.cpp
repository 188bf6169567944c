#include "json_rpc.h"

rpc_message rpc_read(const char* body, size_t length) {
    rpc_message m = {RPC_INVALID, nullptr, std::string(), nullptr, nullptr};
    json value = json::parse(body, body + length, nullptr, false);
    if (value.is_discarded()) {
        m.kind = RPC_NOT_JSON;
        m.problem = "the message is not JSON";
        return m;
    }
    if (!value.is_object()) {
        m.problem = "the message is not a JSON object";
        return m;
    }
    const json* id = json_member(&value, "id");
    if (id && (id->is_number_integer() || id->is_string())) m.id = *id;
    const json* version = json_member(&value, "jsonrpc");
    if (!version || !version->is_string() || *version != "2.0") {
        m.problem = "the message has no \"jsonrpc\": \"2.0\"";
        return m;
    }
    if (id && !id->is_number_integer() && !id->is_string()) {
        m.problem = "the message's id is neither an integer nor a string";
        return m;
    }
    const json* method = json_member(&value, "method");
    if (!method) {
        if (id && (json_member(&value, "result") || json_member(&value, "error"))) {
            m.kind = RPC_RESPONSE;
            return m;
        }
        m.problem = "the message has no method";
        return m;
    }
    if (!method->is_string()) {
        m.problem = "the message's method is not a string";
        return m;
    }
    const json* params = json_member(&value, "params");
    if (params && !params->is_object() && !params->is_array()) {
        m.problem = "the message's params are neither an object nor an array";
        return m;
    }
    m.kind = id ? RPC_REQUEST : RPC_NOTIFICATION;
    m.method = method->get<std::string>();
    if (params) m.params = std::move(value["params"]);
    return m;
}

// Text that is not UTF-8 cannot reach a message (the client's text is JSON,
// so it is), but a dump that met some would end the process: it is replaced.
static std::string framed(const json& message) {
    std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// An initializer list would copy its members: the big one is moved in.
std::string rpc_result(const json& id, json result) {
    json message = {{"jsonrpc", "2.0"}, {"id", id}};
    message["result"] = std::move(result);
    return framed(message);
}

std::string rpc_error(const json& id, int32_t code, const std::string& message) {
    return framed(
        json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

std::string rpc_notification(const char* method, json params) {
    json message = {{"jsonrpc", "2.0"}, {"method", method}};
    message["params"] = std::move(params);
    return framed(message);
}

const json* json_member(const json* value, const char* key) {
    if (!value || !value->is_object()) return nullptr;
    json::const_iterator it = value->find(key);
    return it == value->end() ? nullptr : &*it;
}

bool json_string(const json* value, std::string* out) {
    if (!value || !value->is_string()) return false;
    *out = value->get<std::string>();
    return true;
}

bool json_uinteger(const json* value, uint32_t* out) {
    if (!value || !value->is_number_integer()) return false;
    if (value->is_number_unsigned()) {
        uint64_t v = value->get<uint64_t>();
        if (v > INT32_MAX) return false;
        *out = (uint32_t)v;
        return true;
    }
    int64_t v = value->get<int64_t>();
    if (v < 0 || v > INT32_MAX) return false;
    *out = (uint32_t)v;
    return true;
}
