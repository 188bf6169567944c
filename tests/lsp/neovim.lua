-- minicc-lsp in a real editor: headless Neovim 0.7 opens a file with errors
-- through the README's set-up (the repository's Vim runtime files, and a
-- client started for the file type minicc) and checks the diagnostics' ranges
-- (which Neovim turns from UTF-16 units into byte columns), hover and
-- formatting, the syntax file against the server's tokens, and that a C file
-- is left alone; then a quick fix applied, go to definition, and a refused
-- formatting's message.
--   nvim --headless -u NONE -i NONE -n -c 'luafile tests/lsp/neovim.lua'
-- with MINICC_LSP (the server), MINICC_FORMAT (minicc-format),
-- MINICC_VIM_RUNTIME (editors/vim) and MINICC_LSP_WORK (a directory for the
-- files) in the environment. The exit status is 0 only if every check passes.
local server = os.getenv('MINICC_LSP')
local format = os.getenv('MINICC_FORMAT')
local vim_runtime = os.getenv('MINICC_VIM_RUNTIME')
local work = os.getenv('MINICC_LSP_WORK')
local failures = 0

local function check(what, ok, detail)
  if ok then
    io.stdout:write('ok - ' .. what .. '\n')
  else
    failures = failures + 1
    io.stdout:write('not ok - ' .. what .. ': ' .. vim.inspect(detail) .. '\n')
  end
end

local function finish()
  io.stdout:write(failures == 0 and 'all passed\n' or (failures .. ' failed\n'))
  vim.cmd(failures == 0 and 'qall!' or 'cquit!')
end

if not server or not format or not vim_runtime or not work then
  check('MINICC_LSP, MINICC_FORMAT, MINICC_VIM_RUNTIME and MINICC_LSP_WORK are set', false,
        {server, format, vim_runtime, work})
  finish()
end

-- The README's set-up: the runtime files on 'runtimepath' before file type
-- detection is turned on (-u NONE leaves it off), and one client for every
-- buffer of file type minicc.
vim.opt.runtimepath:prepend(vim_runtime)
vim.cmd('filetype on')
vim.cmd('syntax on')
local minicc_client
vim.api.nvim_create_autocmd('FileType', {
  pattern = 'minicc',
  callback = function(args)
    minicc_client = minicc_client or vim.lsp.start_client({name = 'minicc', cmd = {server}, root_dir = work})
    vim.lsp.buf_attach_client(args.buf, minicc_client)
  end,
})

-- Line 1: an emoji where a constant must stand (bytes 7 to 11, UTF-16 units
-- 7 to 9); line 3: a misspelt else, whose message carries a note.
local lines = {
  'return 😀',
  'if (1)   return 2',
  'elze return 3',
  'if (4) if (5) return 6 else return 7',
}
local path = work .. '/broken.mcc'
vim.fn.mkdir(work, 'p')
vim.fn.writefile(lines, path)
vim.cmd('edit ' .. vim.fn.fnameescape(path))
local buf = vim.api.nvim_get_current_buf()
check('a .mcc file has the file type minicc', vim.bo[buf].filetype == 'minicc', vim.bo[buf].filetype)

local client_id = minicc_client
check('the client starts', client_id ~= nil, client_id)
local client = vim.lsp.get_client_by_id(client_id)
vim.wait(5000, function() return client.initialized end, 10)
check('the server initializes', client.initialized, nil)

vim.wait(5000, function() return #vim.diagnostic.get(buf) >= 2 end, 10)
local diagnostics = vim.diagnostic.get(buf)
table.sort(diagnostics, function(a, b) return a.lnum < b.lnum end)
local got = {}
for _, d in ipairs(diagnostics) do
  table.insert(got, {d.lnum, d.col, d.end_lnum, d.end_col, d.severity, d.source, d.message})
end
local expected = {
  {0, 7, 0, 11, vim.diagnostic.severity.ERROR, 'minicc',
   "expected a constant after 'return', found invalid token '😀' (U+1F600)"},
}
check('the emoji\'s diagnostic covers its 4 bytes', vim.deep_equal(got[1], expected[1]), got[1])
check('two diagnostics', #got == 2, got)
if got[2] then
  check('the misspelt else is underlined, its note on a second line',
        got[2][1] == 2 and got[2][2] == 0 and got[2][4] == 4 and got[2][7]:find('\n') ~= nil, got[2])
end

local function hover_at(line, character)
  local params = {textDocument = vim.lsp.util.make_text_document_params(buf),
                  position = {line = line, character = character}}
  local result = client.request_sync('textDocument/hover', params, 5000, buf)
  return result and result.result
end

local h = hover_at(3, 23)
check('hover on an else names the if it belongs to',
      h and h.contents.value:find("belongs to the 'if' at line 4, column 8", 1, true) ~= nil, h)
check('hover ranges are in the buffer\'s columns',
      h and vim.deep_equal(h.range, {start = {line = 3, character = 23}, ['end'] = {line = 3, character = 27}}), h)

-- Formatting a file with errors changes nothing and reports the error.
vim.lsp.buf.formatting_sync(nil, 5000)
check('a file with errors is left as it is',
      vim.deep_equal(vim.api.nvim_buf_get_lines(buf, 0, -1, false), lines), vim.api.nvim_buf_get_lines(buf, 0, -1, false))

-- Mended, the diagnostics go, and formatting lays the buffer out as
-- minicc-format does.
vim.api.nvim_buf_set_lines(buf, 0, 1, false, {'return 1'})
vim.api.nvim_buf_set_text(buf, 2, 0, 2, 4, {'else'})
vim.wait(5000, function() return #vim.diagnostic.get(buf) == 0 end, 10)
check('a mended buffer has no diagnostics', #vim.diagnostic.get(buf) == 0, vim.diagnostic.get(buf))
local text = table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, false), '\n') .. '\n'
local formatted = vim.fn.system({format, '-'}, text)
check('minicc-format formats the mended text', vim.v.shell_error == 0, formatted)
vim.lsp.buf.formatting_sync(nil, 5000)
local after = table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, false), '\n') .. '\n'
check('formatting makes what minicc-format writes', after == formatted, {after, formatted})

-- The syntax file against the lexer: the server's semantic tokens (which
-- Neovim 0.7 does not ask for itself) give the group each byte must have,
-- blanks none. The lines hold keywords as whole names only, digits inside
-- names and run into letters, every delimiter, invalid bytes of one and of
-- several bytes, and a tab. (A lone carriage return, a blank to the lexer,
-- is a line end to the protocol but not to Neovim, so it stays out.)
local syntax_group_of_class = {
  keyword = 'miniccKeyword', number = 'miniccNumber', variable = 'miniccIdentifier',
  operator = 'miniccDelimiter', invalid = 'miniccInvalid',
}

local function open_minicc_file(name, file_lines)
  local file = work .. '/' .. name
  vim.fn.writefile(file_lines, file)
  vim.cmd('hide edit ' .. vim.fn.fnameescape(file))
  return vim.api.nvim_get_current_buf()
end

-- The group the server's tokens give each byte of each line, '' between them.
local function groups_from_server(tokens_buf, file_lines)
  local params = {textDocument = vim.lsp.util.make_text_document_params(tokens_buf)}
  local response = client.request_sync('textDocument/semanticTokens/full', params, 5000, tokens_buf)
  local data = response and response.result and response.result.data
  if not data then return nil, response end
  local legend = client.server_capabilities.semanticTokensProvider.legend.tokenTypes
  local utf16 = client.offset_encoding == 'utf-16'
  local expected = {}
  for i, text in ipairs(file_lines) do
    expected[i] = {}
    for col = 1, #text do expected[i][col] = '' end
  end
  local line, character = 0, 0
  for at = 1, #data, 5 do
    if data[at] > 0 then character = 0 end
    line, character = line + data[at], character + data[at + 1]
    local text = file_lines[line + 1]
    local first = vim.str_byteindex(text, character, utf16)
    local after = vim.str_byteindex(text, character + data[at + 2], utf16)
    for col = first + 1, after do
      expected[line + 1][col] = syntax_group_of_class[legend[data[at + 3] + 1]]
    end
  end
  return expected
end

local function check_syntax_file()
  local tokens_lines = {
    'int void return if else',
    'returns Int x42 _ 007 0 return42 if(1)return 2;{}',
    'return 42abc 9_ 0x1F 42if {x} ; =-#+',
    'return\195\169 else\tif',  -- é: two invalid bytes, one character
    'return😀 int',
  }
  local tokens_buf = open_minicc_file('tokens.mcc', tokens_lines)
  check('the tokens file has the syntax minicc', vim.b[tokens_buf].current_syntax == 'minicc',
        vim.b[tokens_buf].current_syntax)
  local attached = vim.wait(5000, function() return vim.lsp.buf_get_clients(tokens_buf)[client_id] ~= nil end, 10)
  check('a second minicc buffer is served by the same client', attached, vim.lsp.buf_get_clients(tokens_buf))

  -- A few bytes by hand, so that a fault shared by the server and the syntax
  -- file still shows.
  local chosen = {
    {1, 1, 'miniccKeyword'},    -- int
    {2, 1, 'miniccIdentifier'}, -- returns: a keyword only as a whole name
    {2, 14, 'miniccIdentifier'}, -- the 4 of x42
    {2, 19, 'miniccNumber'},    -- 007
    {3, 8, 'miniccInvalid'},    -- the 4 of 42abc
    {3, 10, 'miniccIdentifier'}, -- its abc
    {3, 33, 'miniccInvalid'},   -- =
    {3, 31, 'miniccDelimiter'}, -- ;
  }
  for _, case in ipairs(chosen) do
    local group = vim.fn.synIDattr(vim.fn.synID(case[1], case[2], 1), 'name')
    check(('line %d, byte %d is %s'):format(case[1], case[2], case[3]), group == case[3], group)
  end

  local expected, failure = groups_from_server(tokens_buf, tokens_lines)
  check('the server gives semantic tokens', expected ~= nil, failure)
  local differences = {}
  for line, groups in ipairs(expected or {}) do
    for col, group in ipairs(groups) do
      local got = vim.fn.synIDattr(vim.fn.synID(line, col, 1), 'name')
      if got ~= group then
        table.insert(differences, {line = line, byte = col, server = group, syntax = got})
      end
    end
  end
  check('every byte\'s syntax group is the server\'s token class', #differences == 0, differences)
end

-- The file type's set-up leaves C to C: a .c file opened in the same
-- session gets no minicc client, while the minicc buffer keeps it.
local function check_c_file_left_alone()
  local c_file = work .. '/other.c'
  vim.fn.writefile({'int main(void) { return 0; }'}, c_file)
  vim.cmd('hide edit ' .. vim.fn.fnameescape(c_file))
  local c_buf = vim.api.nvim_get_current_buf()
  check('a .c file has the file type c', vim.bo[c_buf].filetype == 'c', vim.bo[c_buf].filetype)
  check('no client is attached to the .c file', vim.tbl_isempty(vim.lsp.buf_get_clients(c_buf)),
        vim.tbl_keys(vim.lsp.buf_get_clients(c_buf)))
  check('the minicc buffer keeps its client', vim.lsp.buf_get_clients(buf)[client_id] ~= nil,
        vim.tbl_keys(vim.lsp.buf_get_clients(buf)))
end

-- An error in a block is one failure, not an editor left waiting.
for _, block in ipairs({check_syntax_file, check_c_file_left_alone}) do
  local ok, err = pcall(block)
  check('the block runs to its end', ok, err)
end

-- Each of these opens a buffer of its own, so that they stand apart from
-- the checks above.
local function open_buffer(name, buffer_lines)
  local file = work .. '/' .. name
  vim.fn.writefile(buffer_lines, file)
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local b = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(b, client_id)
  return b
end

-- A quick fix applied: the misspelt return's fix, taken from the server's
-- code actions and applied as the editor applies a workspace edit.
local function test_quick_fix()
  local b = open_buffer('fixable.mcc', {'retrun 1', 'return 2'})
  vim.wait(5000, function() return #vim.diagnostic.get(b) == 1 end, 10)
  local d = vim.diagnostic.get(b)[1]
  check('the misspelt return has a code', d and d.user_data and d.user_data.lsp and
        d.user_data.lsp.code == 'expected-statement', d)
  local params = {textDocument = vim.lsp.util.make_text_document_params(b),
                  range = {start = {line = 0, character = 2}, ['end'] = {line = 0, character = 2}},
                  context = {diagnostics = vim.lsp.diagnostic.get_line_diagnostics(b, 0)}}
  local answer = client.request_sync('textDocument/codeAction', params, 5000, b)
  local actions = answer and answer.result or {}
  local fix
  for _, a in ipairs(actions) do
    if a.kind == 'quickfix' then fix = a end
  end
  check('a quick fix is offered', fix and fix.title == "Replace 'retrun' with 'return'", actions)
  if fix then vim.lsp.util.apply_workspace_edit(fix.edit, client.offset_encoding) end
  check('the fix mends the line', vim.deep_equal(vim.api.nvim_buf_get_lines(b, 0, -1, false),
        {'return 1', 'return 2'}), vim.api.nvim_buf_get_lines(b, 0, -1, false))
  vim.wait(5000, function() return #vim.diagnostic.get(b) == 0 end, 10)
  check('the fixed buffer has no diagnostics', #vim.diagnostic.get(b) == 0, vim.diagnostic.get(b))
end

-- Go to definition: from an else to its if, the cursor on the if's keyword.
local function test_definition()
  local b = open_buffer('pairs.mcc', {'if (1)', '    return 2', 'else', '    return 3'})
  vim.wait(5000, function() return client.initialized end, 10)
  vim.api.nvim_win_set_cursor(0, {3, 1})
  vim.lsp.buf.definition()
  vim.wait(5000, function() return vim.api.nvim_win_get_cursor(0)[1] == 1 end, 10)
  check('definition on an else goes to its if', vim.deep_equal(vim.api.nvim_win_get_cursor(0), {1, 0}),
        vim.api.nvim_win_get_cursor(0))
  check('in the same buffer', vim.api.nvim_get_current_buf() == b, vim.api.nvim_get_current_buf())
end

-- A refused formatting shows why: the first error's place and message.
local function test_refusal_message()
  local b = open_buffer('refused.mcc', {'return 1', 'return x'})
  vim.wait(5000, function() return #vim.diagnostic.get(b) == 1 end, 10)
  local shown = {}
  local handler = vim.lsp.handlers['window/showMessage']
  vim.lsp.handlers['window/showMessage'] = function(_, result) table.insert(shown, result) end
  vim.lsp.buf.formatting_sync(nil, 5000)
  vim.wait(5000, function() return #shown > 0 end, 10)
  vim.lsp.handlers['window/showMessage'] = handler
  check('the refusal is shown as an error with its place',
        shown[1] and shown[1].type == vim.lsp.protocol.MessageType.Error and
        shown[1].message:find("line 2, column 8: expected a constant after 'return'", 1, true) ~= nil, shown)
end

for _, block in ipairs({test_quick_fix, test_definition, test_refusal_message}) do
  local ok, err = pcall(block)
  check('the block runs to its end', ok, err)
end

vim.lsp.stop_client(client_id)
vim.wait(5000, function() return vim.lsp.get_client_by_id(client_id) == nil end, 10)
finish()
