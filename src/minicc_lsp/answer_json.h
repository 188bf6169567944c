// The answers of the language server as the protocol has them: the features'
// records, in byte offsets, turned into the client's positions and written
// as JSON text straight into the output, one record at a time, so that an
// answer takes the memory of its own text and a fixed amount besides.
//
// Each writes the JSON of one result or one notification's params, between
// the envelope's begin and end (json_rpc.h). The members of each object go
// in the order of their names.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "code_actions.h"
#include "completion.h"
#include "document_highlight.h"
#include "format_edits.h"
#include "hover.h"
#include "message_output.h"
#include "semantic_tokens.h"
#include "text_document.h"

// initialize's result: the capabilities, in the encoding picked, and the
// server's name and version.
void write_initialize_result(message_output* out, position_encoding encoding);

// A SemanticTokens: {"data": [...]}, five integers a token.
void write_semantic_tokens(message_output* out, const text_view* text, semantic_tokens* tokens);

// A DocumentSymbol for each good statement, the branches of an `if` nested
// in it, with the statement's range and its keyword as the selection range.
void write_document_symbols(message_output* out, const text_view* text,
                            const text_document* document);

// A FoldingRange for each statement over more than one line.
void write_folding_ranges(message_output* out, const text_view* text,
                          const text_document* document);

// A Hover, or null for none.
void write_hover(message_output* out, const text_view* text, const hover_text* hover);

void write_highlights(message_output* out, const text_view* text, const keyword_pair* pair);

// A Location in the document at uri, or null for none.
void write_location(message_output* out, const text_view* text, const std::string& uri,
                    const byte_range* bytes);

void write_completion_items(message_output* out, const completion_item* items, size_t count);

// A list of CodeAction: the quick fixes, each with its diagnostic, then fix all.
void write_code_actions(message_output* out, const text_view* text, const text_document* document,
                        const code_action_list* list);

// A TextEdit list.
void write_text_edits(message_output* out, const text_view* text, const text_edit* edits,
                      size_t count);

// A formatting's TextEdit list: its edit, if it has one, laid out straight
// into the output and escaped there.
void write_format_edits(message_output* out, const text_view* text, const text_document* document,
                        const format_result* result);

// A SelectionRange for each chain, innermost first, each the parent of the
// one before it.
void write_selection_ranges(message_output* out, const text_view* text,
                            const std::vector<std::vector<byte_range>>& chains);

// textDocument/publishDiagnostics' params: the document's diagnostics, its
// URI and its version.
void write_diagnostics_params(message_output* out, const text_view* text,
                              const text_document* document);

// The params that clear a closed document's diagnostics.
void write_cleared_diagnostics_params(message_output* out, const std::string& uri);

// window/showMessage's params.
void write_show_message_params(message_output* out, int message_type, const std::string& message);
