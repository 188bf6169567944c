// The records' fields, in their order and with their types, and the sizes that
// the target gives them: 4-byte pointers on the 32-bit target, 8 on x86-64.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include <type_traits>

#include "ast.h"
#include "lexer.h"
#include "malloc.h"
#include "parser.h"

namespace {

// Exact match: a lost const or a changed signedness fails the build, even where the size stays the
// same.
template <typename field, typename type>
constexpr bool is = std::is_same_v<field, type>;

// Field types.
static_assert(is<std::underlying_type_t<token_type>, uint32_t>);
// The tag's fixed 4-byte width is what the offsets of the pointer after it rest on.
static_assert(is<std::underlying_type_t<statement_type>, uint32_t>);
static_assert(is<decltype(token::type), token_type>);
static_assert(is<decltype(token::start), const uint8_t*>);
static_assert(is<decltype(token::end), const uint8_t*>);
static_assert(is<decltype(token::value), int32_t>);
static_assert(is<decltype(lexer_state::buf), const uint8_t*>);
static_assert(is<decltype(lexer_state::offset), int32_t>);
static_assert(is<decltype(lexer_state::size), int32_t>);
// The token is held by value, not pointed to, so an expression is exactly as large as a token on
// both targets.
static_assert(is<decltype(expression::constant), token>);
// Children are held by pointer, so a return record is one pointer wide whatever the size of its
// expression.
static_assert(is<decltype(statement_return::expression), expression*>);
static_assert(is<decltype(statement_if_else::expression), expression*>);
static_assert(is<decltype(statement_if_else::statement_if), statement*>);
static_assert(is<decltype(statement_if_else::statement_else), statement*>);
static_assert(is<decltype(statement::type), statement_type>);
static_assert(is<decltype(statement::statement_return), statement_return*>);
static_assert(is<decltype(statement::statement_if_else), statement_if_else*>);
// The flag must take one byte; the padding after it comes from the alignment of the token that
// follows.
static_assert(is<decltype(token_reader::have_token), bool> && sizeof(bool) == 1);
// The member has the same name as its type: the left side names the field, the right side the
// type.
static_assert(is<decltype(token_reader::token), token>);
static_assert(is<decltype(token_reader::lexer_state), lexer_state>);
static_assert(is<decltype(arena::mem), uint8_t*>);
static_assert(is<decltype(arena::size), uint32_t>);
static_assert(is<decltype(arena::ix), uint32_t>);

// Offsets and sizes.
#if UINTPTR_MAX > 0xffffffffu
static_assert(offsetof(token, type) == 0 && offsetof(token, start) == 8 &&
              offsetof(token, end) == 16 && offsetof(token, value) == 24 && sizeof(token) == 32);
// A pointer and two 4-byte integers fill 8 + 4 + 4 = 16 bytes with no padding.
static_assert(offsetof(lexer_state, buf) == 0 && offsetof(lexer_state, offset) == 8 &&
              offsetof(lexer_state, size) == 12 && sizeof(lexer_state) == 16);
static_assert(offsetof(expression, constant) == 0 && sizeof(expression) == 32);
static_assert(offsetof(statement_return, expression) == 0 && sizeof(statement_return) == 8);
static_assert(offsetof(statement_if_else, expression) == 0 &&
              offsetof(statement_if_else, statement_if) == 8 &&
              offsetof(statement_if_else, statement_else) == 16 && sizeof(statement_if_else) == 24);
// Four bytes of padding follow the 4-byte type, so that the pointer starts at a multiple of 8.
static_assert(offsetof(statement, type) == 0 && offsetof(statement, statement_return) == 8 &&
              sizeof(statement) == 16);
// The 1-byte flag is padded to 8; the 32-byte token then ends at 40, and the 16-byte lexer state
// ends at 56.
static_assert(offsetof(token_reader, have_token) == 0 && offsetof(token_reader, token) == 8 &&
              offsetof(token_reader, lexer_state) == 40 && sizeof(token_reader) == 56);
static_assert(offsetof(arena, mem) == 0 && offsetof(arena, size) == 8 &&
              offsetof(arena, ix) == 12 && sizeof(arena) == 16);
#else
// With 4-byte pointers all four fields are 4 bytes wide, so the padding of the 64-bit layout
// disappears.
static_assert(offsetof(token, type) == 0 && offsetof(token, start) == 4 &&
              offsetof(token, end) == 8 && offsetof(token, value) == 12 && sizeof(token) == 16);
static_assert(offsetof(lexer_state, buf) == 0 && offsetof(lexer_state, offset) == 4 &&
              offsetof(lexer_state, size) == 8 && sizeof(lexer_state) == 12);
static_assert(offsetof(expression, constant) == 0 && sizeof(expression) == 16);
static_assert(offsetof(statement_return, expression) == 0 && sizeof(statement_return) == 4);
static_assert(offsetof(statement_if_else, expression) == 0 &&
              offsetof(statement_if_else, statement_if) == 4 &&
              offsetof(statement_if_else, statement_else) == 8 && sizeof(statement_if_else) == 12);
static_assert(offsetof(statement, type) == 0 && offsetof(statement, statement_return) == 4 &&
              sizeof(statement) == 8);
// Here the flag is padded to 4 only: 4 + 16 = 20 for the lexer state, and 20 + 12 = 32 in all.
static_assert(offsetof(token_reader, have_token) == 0 && offsetof(token_reader, token) == 4 &&
              offsetof(token_reader, lexer_state) == 20 && sizeof(token_reader) == 32);
static_assert(offsetof(arena, mem) == 0 && offsetof(arena, size) == 4 && offsetof(arena, ix) == 8 &&
              sizeof(arena) == 12);
#endif

// The unnamed union: both members in one pointer-sized slot after the type.
static_assert(offsetof(statement, statement_return) == offsetof(statement, statement_if_else));
// Nothing may follow the union: 8 + 8 = 16 bytes on x86-64, 4 + 4 = 8 on the 32-bit target.
static_assert(sizeof(statement) == offsetof(statement, statement_return) + sizeof(void*));

// Checks at run time, on a real object, what the assertions above state about offsets.
TEST(AstLayout, UnionMembersShareOneSlot) {
    statement s = {};
    EXPECT_EQ((void*)&s.statement_return, (void*)&s.statement_if_else);
    statement_if_else if_else = {};
    s.type = STATEMENT_IF_ELSE;
    s.statement_if_else = &if_else;
    // The bytes of the slot are the pointer just stored, whichever member names them.
    void* slot;
    // Copying the bytes reads the slot without naming a union member other than the one last
    // stored.
    memcpy(&slot, (char*)&s + offsetof(statement, statement_return), sizeof slot);
    EXPECT_EQ(slot, (void*)&if_else);
    // The numbers matter as well as the names: a zero-initialized statement, such as s above,
    // starts out tagged as a return.
    EXPECT_EQ(STATEMENT_RETURN, 0u);
    EXPECT_EQ(STATEMENT_IF_ELSE, 1u);
}

}  // namespace
