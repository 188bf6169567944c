-- minicc-lsp in a real editor: headless Neovim 0.7 opens a file with errors
-- through vim.lsp.start_client and checks the diagnostics' ranges (which
-- Neovim turns from UTF-16 units into byte columns), hover and formatting;
-- then a quick fix applied, go to definition, and a refused formatting's
-- message.
--   nvim --headless -u NONE -i NONE -n -c 'luafile tests/lsp/neovim.lua'
-- with MINICC_LSP (the server), MINICC_FORMAT (minicc-format) and
-- MINICC_LSP_WORK (a directory for the file) in the environment. The exit
-- status is 0 only if every check passes.
local server = os.getenv('MINICC_LSP')
local format = os.getenv('MINICC_FORMAT')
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

if not server or not format or not work then
  check('MINICC_LSP, MINICC_FORMAT and MINICC_LSP_WORK are set', false, {server, format, work})
  finish()
end

-- Line 1: an emoji where a constant must stand (bytes 7 to 11, UTF-16 units
-- 7 to 9); line 3: a misspelt else, whose message carries a note.
local lines = {
  'return 😀',
  'if (1)   return 2',
  'elze return 3',
  'if (4) if (5) return 6 else return 7',
}
local path = work .. '/broken.c'
vim.fn.mkdir(work, 'p')
vim.fn.writefile(lines, path)
vim.cmd('edit ' .. vim.fn.fnameescape(path))
local buf = vim.api.nvim_get_current_buf()

local client_id = vim.lsp.start_client({
  name = 'minicc',
  cmd = {server},
  root_dir = work,
})
check('the client starts', client_id ~= nil, client_id)
vim.lsp.buf_attach_client(buf, client_id)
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
  local b = open_buffer('fixable.c', {'retrun 1', 'return 2'})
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
  local b = open_buffer('pairs.c', {'if (1)', '    return 2', 'else', '    return 3'})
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
  local b = open_buffer('refused.c', {'return 1', 'return x'})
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

test_quick_fix()
test_definition()
test_refusal_message()

vim.lsp.stop_client(client_id)
vim.wait(5000, function() return vim.lsp.get_client_by_id(client_id) == nil end, 10)
finish()
