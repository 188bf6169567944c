/*
 * Runs a small two-line text through the semantic tokens writer and compares the decoded result
 * with a table of places and types. The types are looked up by name in the legend that the
 * initialize answer announces, so the numbers sent are checked against what a client is told they
 * mean.
 */
#include "semantic_tokens.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "answer_json.h"
#include "document.h"
#include "text_document.h"

namespace {

const char* const uri = "file:///t.c";

using json = nlohmann::json;

// What a writer of answer_json wrote, parsed.
template <typename write>
json written(write w) {
    message_output out = message_output_start();
    w(&out);
    // Malformed output makes json::parse throw, which fails the test. The parsed value holds its
    // own copy, so the output can be released before it is returned.
    json value = json::parse(std::string(message_output_data(&out), message_output_size(&out)));
    message_output_release(&out);
    return value;
}

// Every kind of token gets the legend's type of its class, at its place:
// rows of line, character, length and type, decoded from the deltas.
TEST(SemanticTokens, EachClassAtItsPlace) {
    text_document document = {};
    document.uri = uri;
    text_document_replace(&document, 0, 0, "if (12) x\n  return ; @");
    text_view text = text_document_view(&document, ENCODING_UTF16);
    json result = written([&](message_output* out) {
        semantic_tokens tokens = semantic_tokens_start(&document);
        write_semantic_tokens(out, &text, &tokens);
    });
    const std::vector<uint32_t> data = result.at("data").get<std::vector<uint32_t>>();
    // The loop below reads five numbers at a time, so a partial group must stop the test first.
    ASSERT_EQ(data.size() % 5, 0u);
    std::vector<std::vector<uint32_t>> rows;
    uint32_t line = 0, character = 0;
    for (size_t i = 0; i < data.size(); i += 5) {
        if (data[i] != 0) character = 0;
        line += data[i];
        character += data[i + 1];
        rows.push_back({line, character, data[i + 2], data[i + 3]});
        EXPECT_EQ(data[i + 4], 0u);
    }
    const json legend =
        written([](message_output* out) { write_initialize_result(out, ENCODING_UTF16); })
            .at("capabilities")
            .at("semanticTokensProvider")
            .at("legend")
            .at("tokenTypes");
    auto type = [&](const char* name) {
        for (size_t i = 0; i < legend.size(); i++) {
            if (legend[i] == name) return (uint32_t)i;
        }
        // No legend index equals this, so a name missing from the legend shows up as a differing
        // row.
        return (uint32_t)-1;
    };
    const std::vector<std::vector<uint32_t>> expected = {
        {0, 0, 2, type("keyword")},  {0, 3, 1, type("operator")}, {0, 4, 2, type("number")},
        {0, 6, 1, type("operator")}, {0, 8, 1, type("variable")}, {1, 2, 6, type("keyword")},
        {1, 9, 1, type("operator")}, {1, 11, 1, type("invalid")},
    };
    EXPECT_EQ(rows, expected);
    minicc_document_free(document.parsed);
}

}  // namespace
