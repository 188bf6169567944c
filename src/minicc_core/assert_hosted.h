// The fatal check. A failed check hands its condition text, file, line and
// function to assert_fail, which never returns. The hosted binding in
// assert_hosted.cpp writes the C library's assertion report and exits with
// status 1; a test or fuzz program may link a binding of its own instead.
#pragma once

[[noreturn]] void assert_fail(const char* condition, const char* file, unsigned int line,
                              const char* function);

// Writes the report of a failed check in the C library's form,
// "PROGRAM: FILE:LINE: FUNCTION: Assertion `CONDITION' failed.", on standard
// error; for bindings of assert_fail.
void assert_report(const char* condition, const char* file, unsigned int line,
                   const char* function);

// The condition text is taken after macro expansion, so that a check written
// with a named constant reports the value it tested.
#define ASSERT_HOSTED_TEXT(...) #__VA_ARGS__
#define ASSERT_HOSTED_EXPANDED_TEXT(...) ASSERT_HOSTED_TEXT(__VA_ARGS__)

#define assert_hosted(...)                                                                \
    ((__VA_ARGS__) ? (void)0                                                              \
                   : assert_fail(ASSERT_HOSTED_EXPANDED_TEXT(__VA_ARGS__), __FILE_NAME__, \
                                 __LINE__, __func__))

// A check that always fails, for a place the code must never reach; the text
// says why.
#define assert_hosted_fail(...) \
    assert_fail(ASSERT_HOSTED_EXPANDED_TEXT(__VA_ARGS__), __FILE_NAME__, __LINE__, __func__)
