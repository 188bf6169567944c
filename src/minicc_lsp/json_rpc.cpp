/*
 * Sorts a message body into a request, a notification, a response or one of two failures, and
 * writes the envelopes of answers. Reading takes the id before it checks version, method and
 * params, so an error answer can still carry it. In writing, a begin function leaves the object
 * open after its last key, the caller appends one JSON value, and rpc_end closes both object and
 * message.
 */
#include "json_rpc.h"

rpc_message rpc_read(const char* body, size_t length) {
    // Starts as invalid with no id, so the early returns for JSON that is no message only set
    // problem.
    rpc_message m = {RPC_INVALID, {RPC_ID_NONE, std::string()}, std::string(), nullptr, nullptr};
    // The false turns exceptions off: a body that does not parse comes back as a discarded value.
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
    if (id && id->is_string()) {
        m.id = {RPC_ID_STRING, id->get<std::string>()};
    } else if (id && id->is_number_unsigned()) {
        // Unsigned is tested first because is_number_integer holds for unsigned values too: an id
        // above INT64_MAX, read as int64_t, would turn negative.
        m.id = {RPC_ID_NUMBER, std::to_string(id->get<uint64_t>())};
    } else if (id && id->is_number_integer()) {
        m.id = {RPC_ID_NUMBER, std::to_string(id->get<int64_t>())};
    }
    const json* version = json_member(&value, "jsonrpc");
    if (!version || !version->is_string() || *version != "2.0") {
        m.problem = "the message has no \"jsonrpc\": \"2.0\"";
        return m;
    }
    // An id of null is present yet of neither type, so it is refused here and does not pass as a
    // notification; 1.5 is refused too.
    if (id && !id->is_number_integer() && !id->is_string()) {
        m.problem = "the message's id is neither an integer nor a string";
        return m;
    }
    const json* method = json_member(&value, "method");
    if (!method) {
        // A result of null still makes a response, since json_member finds the key whatever its
        // value.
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
    // The key is known to exist, so [] inserts nothing, and value is not read again after the
    // move.
    if (params) m.params = std::move(value["params"]);
    return m;
}

// The members of every object go in the order of their names, in answers
// as in these envelopes: one order, whatever the answer.
static void write_id(message_output* out, const rpc_id* id) {
    switch (id->kind) {
    case RPC_ID_NONE: append_text(out, "null"); break;
    case RPC_ID_NUMBER: append_bytes(out, id->text.data(), id->text.size()); break;
    case RPC_ID_STRING: append_json_string(out, id->text.data(), id->text.size()); break;
    }
}

void rpc_result_begin(message_output* out, const rpc_id* id) {
    message_begin(out);
    append_text(out, "{\"id\":");
    write_id(out, id);
    append_text(out, ",\"jsonrpc\":\"2.0\",\"result\":");
}

void rpc_error(message_output* out, const rpc_id* id, int32_t code, const std::string& message) {
    message_begin(out);
    append_text(out, "{\"error\":{\"code\":");
    append_signed(out, code);
    append_text(out, ",\"message\":");
    append_json_string(out, message.data(), message.size());
    append_text(out, "},\"id\":");
    write_id(out, id);
    append_text(out, ",\"jsonrpc\":\"2.0\"}");
    message_end(out);
}

void rpc_notification_begin(message_output* out, const char* method) {
    message_begin(out);
    append_text(out, "{\"jsonrpc\":\"2.0\",\"method\":");
    append_json_cstring(out, method);
    append_text(out, ",\"params\":");
}

bool rpc_end(message_output* out) {
    append_text(out, "}");
    return message_end(out);
}

const json* json_member(const json* value, const char* key) {
    if (!value || !value->is_object()) return nullptr;
    json::const_iterator it = value->find(key);
    return it == value->end() ? nullptr : &*it;
}

json* json_member(json* value, const char* key) {
    // The cast of the argument picks the const overload; without it this function would call
    // itself. Casting const off the result is valid because value points to a mutable object.
    return const_cast<json*>(json_member((const json*)value, key));
}

bool json_string(const json* value, std::string* out) {
    if (!value || !value->is_string()) return false;
    *out = value->get<std::string>();
    return true;
}

bool json_take_string(json* value, std::string* out) {
    if (!value || !value->is_string()) return false;
    *out = std::move(value->get_ref<std::string&>());
    return true;
}

bool json_uinteger(const json* value, uint32_t* out) {
    if (!value || !value->is_number_integer()) return false;
    if (value->is_number_unsigned()) {
        uint64_t v = value->get<uint64_t>();
        // Compared while still 64 bits wide: 4294967297 narrowed first would become 1 and pass.
        if (v > INT32_MAX) return false;
        *out = (uint32_t)v;
        return true;
    }
    int64_t v = value->get<int64_t>();
    if (v < 0 || v > INT32_MAX) return false;
    *out = (uint32_t)v;
    return true;
}
