-- Neovim as the client of torvane-lsp: open a map script next to the
-- standard files, receive its diagnostics, fix one mistake, hover another;
-- then fix a mistake in a script with lone CRs.
-- Run: TORVANE_LSP=... TORVANE_LSP_FIXTURES=... nvim --headless --noplugin -i NONE -u test.lua
local server = assert(os.getenv('TORVANE_LSP'), 'TORVANE_LSP is not set')
local fixtures = assert(os.getenv('TORVANE_LSP_FIXTURES'), 'TORVANE_LSP_FIXTURES is not set')
local timeout = 60000

local function copy(from, to)
  local input = assert(io.open(from, 'rb'))
  local output = assert(io.open(to, 'wb'))
  output:write(input:read('*a'))
  input:close()
  output:close()
end

local function check(condition, message)
  if not condition then error(message, 2) end
end

local function run()
  local folder = vim.fn.tempname()
  vim.fn.mkdir(folder .. '/std', 'p')
  copy(fixtures .. '/common.j', folder .. '/std/common.j')
  copy(fixtures .. '/Blizzard.j', folder .. '/Blizzard.j')
  copy(fixtures .. '/edit.j', folder .. '/war3map.j')

  local exit_code, exit_signal
  local client_id = vim.lsp.start_client({
    name = 'torvane',
    cmd = { server },
    root_dir = folder,
    on_exit = function(code, signal) exit_code, exit_signal = code, signal end,
  })
  check(client_id, 'the client did not start')

  vim.cmd('edit ' .. folder .. '/war3map.j')
  local buffer = vim.api.nvim_get_current_buf()
  vim.bo[buffer].filetype = 'jass'
  check(vim.lsp.buf_attach_client(buffer, client_id), 'cannot attach the client')

  local function diagnostics(of)
    local found = vim.diagnostic.get(of or buffer)
    table.sort(found, function(a, b) return a.lnum < b.lnum end)
    return found
  end
  check(vim.wait(timeout, function() return #diagnostics() == 3 end),
        'expected 3 diagnostics, got ' .. vim.inspect(diagnostics()))
  local notice, first, second = unpack(diagnostics())
  -- The standard file common.j has a mistake of its own: a warning on line 1.
  local common = "Standard file common.j has 1 error, at 5:45: Expected 'identifier', but found 'newline'"
  check(notice.lnum == 0 and notice.message == common and
          notice.severity == vim.diagnostic.severity.WARN,
        'wrong notice: ' .. vim.inspect(notice))
  -- Line 3 holds "é" before the mistake: the server counts it as one UTF-16
  -- unit, Neovim as two bytes.
  check(first.lnum == 2 and first.col == 29 and first.end_col == 30,
        'wrong position: ' .. vim.inspect(first))
  check(first.message == "Unable to convert type 'integer constant' to type 'string constant'",
        'wrong message: ' .. first.message)
  check(first.source == 'torvane' and first.severity == vim.diagnostic.severity.ERROR,
        'wrong source or severity: ' .. vim.inspect(first))
  check(second.lnum == 3 and second.message == "Function 'KillUnit' needs 1 parameters, but found 2",
        'wrong second diagnostic: ' .. vim.inspect(second))

  -- Fix the call: "KillUnit(u, 1)" becomes "KillUnit(u)".
  local line = vim.api.nvim_buf_get_lines(buffer, 3, 4, true)[1]
  local comma = assert(line:find(', 1', 1, true))
  vim.api.nvim_buf_set_text(buffer, 3, comma - 1, 3, comma + 2, {})
  check(vim.wait(timeout, function() return #diagnostics() == 2 end),
        'the fixed diagnostic did not go: ' .. vim.inspect(diagnostics()))
  check(diagnostics()[2].lnum == 2, 'the wrong diagnostic went')

  -- Hover the squiggle that is left (UTF-16 column 28 is the "1").
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(buffer) },
    position = { line = 2, character = 28 },
  }
  local responses = vim.lsp.buf_request_sync(buffer, 'textDocument/hover', params, timeout)
  local hover = responses and responses[client_id] and responses[client_id].result
  check(hover and hover.contents.value ==
          "Unable to convert type 'integer constant' to type 'string constant'",
        'wrong hover: ' .. vim.inspect(responses))
  params.position.character = 4
  responses = vim.lsp.buf_request_sync(buffer, 'textDocument/hover', params, timeout)
  check(responses and responses[client_id] and responses[client_id].result == nil,
        'a hover away from a squiggle: ' .. vim.inspect(responses))

  -- Neovim keeps a lone CR as a character of its line: the call is on line 2.
  local file = io.open(folder .. '/lonecr.j', 'wb')
  file:write('function f takes nothing returns nothing // a\r// b\n    call Undeclared1()\nendfunction\n')
  file:close()
  vim.cmd('edit ' .. folder .. '/lonecr.j')
  local lonecr = vim.api.nvim_get_current_buf()
  vim.bo[lonecr].filetype = 'jass'
  check(vim.lsp.buf_attach_client(lonecr, client_id), 'cannot attach the client')
  check(vim.wait(timeout, function() return #diagnostics(lonecr) == 2 end),
        'expected 2 diagnostics in lonecr.j, got ' .. vim.inspect(diagnostics(lonecr)))
  local undeclared = diagnostics(lonecr)[2]
  check(undeclared.lnum == 1 and undeclared.col == 9 and
          undeclared.message == "Undeclared identifier 'Undeclared1'",
        'wrong diagnostic in lonecr.j: ' .. vim.inspect(undeclared))
  vim.api.nvim_buf_set_lines(lonecr, 1, 2, true, { '    call KillTriggerUnit()' })
  check(vim.wait(timeout, function() return #diagnostics(lonecr) == 1 end),
        'the edit in lonecr.j did not fix it: ' .. vim.inspect(diagnostics(lonecr)))

  vim.lsp.get_client_by_id(client_id).stop()
  check(vim.wait(timeout, function() return exit_code ~= nil end), 'the server did not exit')
  check(exit_code == 0 and exit_signal == 0,
        'the server exited with ' .. tostring(exit_code) .. ', signal ' .. tostring(exit_signal))
  vim.fn.delete(folder, 'rf')
end

-- Starts a client named Name for the folder, opens its file File and
-- waits for its diagnostics; the client's id and the buffer.
local function open_checked(name, folder, file)
  local client_id = vim.lsp.start_client({ name = name, cmd = { server }, root_dir = folder })
  check(client_id, 'the client did not start')
  vim.cmd('edit ' .. folder .. '/' .. file)
  local buffer = vim.api.nvim_get_current_buf()
  vim.bo[buffer].filetype = 'jass'
  check(vim.lsp.buf_attach_client(buffer, client_id), 'cannot attach the client')
  check(vim.wait(timeout, function() return #vim.diagnostic.get(buffer) > 0 end), 'no diagnostics')
  return client_id, buffer
end

-- The result of the request Method at a place of the buffer, which must not fail.
local function request(client_id, buffer, method, line, character, extra)
  local params = vim.tbl_extend('force', {
    textDocument = { uri = vim.uri_from_bufnr(buffer) },
    position = { line = line, character = character },
  }, extra or {})
  local responses = vim.lsp.buf_request_sync(buffer, method, params, timeout)
  local response = responses and responses[client_id]
  -- Neovim 0.7 calls the error of a response 'error', later ones 'err'.
  check(response and not (response.err or response.error), method .. ' failed: ' .. vim.inspect(responses))
  return response.result
end

-- The requests about names, on a map next to a small common.j: definition
-- into common.j, hover over a native, completion after "call Create",
-- signature help, references, and the rename of a local.
local function names()
  local folder = vim.fn.tempname()
  vim.fn.mkdir(folder, 'p')
  copy(fixtures .. '/names/common.j', folder .. '/common.j')
  copy(fixtures .. '/names/map.j', folder .. '/map.j')
  local client_id, buffer = open_checked('torvane-names', folder, 'map.j')

  local function ask(method, line, character, extra)
    return request(client_id, buffer, method, line, character, extra)
  end
  local function find(text, line)
    local column = vim.api.nvim_buf_get_lines(buffer, line, line + 1, true)[1]:find(text, 1, true)
    check(column, text .. ' not on line ' .. line)
    return column - 1
  end

  -- Line 6 (from 0): "    local unit u = CreateUnit(owner, 1.0, 2.0)".
  local create = find('CreateUnit', 6)
  local definition = ask('textDocument/definition', 6, create + 3)
  if definition[1] then definition = definition[1] end
  check(definition.uri == vim.uri_from_fname(folder .. '/common.j') and definition.range.start.line == 5 and
          definition.range.start.character == 7,
        'wrong definition: ' .. vim.inspect(definition))

  local hover = ask('textDocument/hover', 6, create)
  check(hover.contents.value:find('native CreateUnit takes integer owner, real x, real y returns unit', 1, true) and
          hover.contents.value:find('Makes a unit for a player', 1, true),
        'wrong hover: ' .. vim.inspect(hover))

  -- A new line in Main: "call Create", then a call with its first argument.
  local last = vim.api.nvim_buf_line_count(buffer) - 1
  vim.api.nvim_buf_set_lines(buffer, last, last, true, { '    call Create' })
  local items = ask('textDocument/completion', last, 15)
  items = items.items or items
  local labels = {}
  for _, item in ipairs(items) do labels[item.label] = true end
  check(labels.CreateUnit and labels.CreateItem and not labels.KillUnit,
        'wrong completion: ' .. vim.inspect(items))
  vim.api.nvim_buf_set_lines(buffer, last, last + 1, true, { '    call CreateUnit(1, ' })
  local help = ask('textDocument/signatureHelp', last, 22)
  check(help.activeParameter == 1 and help.signatures[1].label:find('^native CreateUnit'),
        'wrong signature help: ' .. vim.inspect(help))
  vim.api.nvim_buf_set_lines(buffer, last, last + 1, true, {})

  -- Line 2: "    integer made = 0", declared and used three times.
  local references = ask('textDocument/references', 2, find('made', 2), { context = { includeDeclaration = true } })
  check(#references == 4, 'wrong references: ' .. vim.inspect(references))

  -- The local u of Make, renamed everywhere in the function.
  local edit = ask('textDocument/rename', 6, find(' u ', 6) + 1, { newName = 'created' })
  vim.lsp.util.apply_workspace_edit(edit, vim.lsp.get_client_by_id(client_id).offset_encoding)
  local text = table.concat(vim.api.nvim_buf_get_lines(buffer, 0, -1, true), '\n')
  local _, count = text:gsub('created', '')
  check(count == 3 and text:find('local unit created = CreateUnit', 1, true) and text:find('return created', 1, true),
        'wrong rename: ' .. text)

  vim.lsp.get_client_by_id(client_id).stop()
  vim.fn.delete(folder, 'rf')
end

-- A UTF-8 file as Neovim reads it: a comment in Chinese shows in a hover as
-- written, and the raw id 'é' is two bytes, as torvane-check finds it.
local function encodings()
  local folder = vim.fn.tempname()
  vim.fn.mkdir(folder, 'p')
  local file = io.open(folder .. '/utf8.j', 'wb')
  file:write('// \u{4e2d}\u{6587}\u{8bf4}\u{660e}\nfunction Go takes nothing returns integer\n' ..
             "    return '\u{e9}'\nendfunction\nfunction Main takes nothing returns nothing\n" ..
             '    call Go()\nendfunction\n')
  file:close()
  local client_id, buffer = open_checked('torvane-utf8', folder, 'utf8.j')
  local function messages()
    local found = {}
    for _, d in ipairs(vim.diagnostic.get(buffer)) do found[#found + 1] = d.message end
    return found
  end
  check(vim.tbl_contains(messages(), 'Raw id with size 2 found, but the length must be 4 or 1'),
        'wrong diagnostics: ' .. vim.inspect(messages()))
  local responses = vim.lsp.buf_request_sync(buffer, 'textDocument/hover', {
    textDocument = { uri = vim.uri_from_bufnr(buffer) }, position = { line = 5, character = 10 } }, timeout)
  local hover = responses and responses[client_id] and responses[client_id].result
  check(hover and hover.contents.value:find('\u{4e2d}\u{6587}\u{8bf4}\u{660e}', 1, true),
        'wrong hover: ' .. vim.inspect(responses))
  vim.lsp.get_client_by_id(client_id).stop()
  vim.fn.delete(folder, 'rf')
end

-- A vJass workspace of our own: two libraries with structs, one requiring
-- the other, a module and a text macro, and a scope that uses them; only the
-- scope is open. Definition of a member in another file, "." completion on
-- a struct-typed local, hover over a method with its comment, references of
-- a member across files, the rename of a method across files, and a
-- diagnostic in the scope's file when the library's file changes.
local function vjass()
  local folder = vim.fn.tempname()
  vim.fn.mkdir(folder, 'p')
  for _, name in ipairs({ 'common.j', 'Blizzard.j', 'Vectors.vj', 'Movers.vj', 'Main.vj' }) do
    copy(fixtures .. '/vjass/' .. name, folder .. '/' .. name)
  end
  local client_id = vim.lsp.start_client({ name = 'torvane-vjass', cmd = { server }, root_dir = folder })
  check(client_id, 'the client did not start')
  local function open(name)
    vim.cmd('edit ' .. folder .. '/' .. name)
    local buffer = vim.api.nvim_get_current_buf()
    vim.bo[buffer].filetype = 'vjass'
    check(vim.lsp.buf_attach_client(buffer, client_id), 'cannot attach the client to ' .. name)
    return buffer
  end
  local main = open('Main.vj')
  -- Neovim 0.7 sends no request before the server's capabilities are known.
  check(vim.wait(timeout, function()
    return (vim.lsp.get_client_by_id(client_id).server_capabilities or {}).definitionProvider
  end), 'the client did not initialize')
  local function ask(method, line, character, extra)
    return request(client_id, main, method, line, character, extra)
  end
  local function column(buffer, text, line)
    local found = vim.api.nvim_buf_get_lines(buffer, line, line + 1, true)[1]:find(text, 1, true)
    check(found, text .. ' not on line ' .. line)
    return found - 1
  end
  local function file_of(location) return location.uri:match('[^/]+$') end

  -- Line 5: "        set m.position = v"; position is a member of Mover, in Movers.vj.
  local definition = ask('textDocument/definition', 5, column(main, 'position', 5) + 2)
  if definition[1] then definition = definition[1] end
  check(definition.uri == vim.uri_from_fname(folder .. '/Movers.vj') and definition.range.start.line == 11 and
          definition.range.start.character == 15,
        'wrong definition: ' .. vim.inspect(definition))

  local references = ask('textDocument/references', 5, column(main, 'position', 5),
                         { context = { includeDeclaration = true } })
  local files = {}
  for _, location in ipairs(references) do files[#files + 1] = file_of(location) .. ':' .. location.range.start.line end
  table.sort(files)
  check(table.concat(files, ' ') == 'Main.vj:5 Movers.vj:11 Movers.vj:14',
        'wrong references: ' .. vim.inspect(references))

  -- Line 4: "        local real d = v.length()".
  local hover = ask('textDocument/hover', 4, column(main, 'length', 4))
  check(hover.contents.value:find('method length takes nothing returns real', 1, true) and
          hover.contents.value:find('The length of the vector,', 1, true) and
          hover.contents.value:find('Vectors.vj:14', 1, true),
        'wrong hover: ' .. vim.inspect(hover))

  -- "." after the local v, a Vector: its members and methods.
  vim.api.nvim_buf_set_lines(main, 7, 7, true, { '        set d = v.' })
  local items = ask('textDocument/completion', 7, 18)
  items = items.items or items
  local labels = {}
  for _, item in ipairs(items) do labels[item.label] = true end
  check(labels.x and labels.y and labels.length and not labels.uses and not labels.step,
        'wrong completion: ' .. vim.inspect(items))
  vim.api.nvim_buf_set_lines(main, 7, 8, true, {})

  -- The method length renamed in Vectors.vj, which is not open, and in Main.vj.
  local edit = ask('textDocument/rename', 4, column(main, 'length', 4), { newName = 'size' })
  vim.lsp.util.apply_workspace_edit(edit, vim.lsp.get_client_by_id(client_id).offset_encoding)
  local vectors = vim.fn.bufnr(folder .. '/Vectors.vj')
  check(vectors > 0, 'the rename did not edit Vectors.vj: ' .. vim.inspect(edit))
  local function text(buffer) return table.concat(vim.api.nvim_buf_get_lines(buffer, 0, -1, true), '\n') end
  check(text(main):find('v.size()', 1, true) and not text(main):find('length', 1, true),
        'wrong rename in Main.vj: ' .. text(main))
  check(text(vectors):find('method size takes', 1, true), 'wrong rename in Vectors.vj: ' .. text(vectors))

  -- The library makes the method private: Main.vj's call breaks.
  vim.bo[vectors].filetype = 'vjass'
  check(vim.lsp.buf_attach_client(vectors, client_id), 'cannot attach the client to Vectors.vj')
  vim.api.nvim_buf_set_text(vectors, 13, 8, 13, 8, { 'private ' })
  local private = "'size' is private to struct 'Vector'"
  local function broken()
    for _, d in ipairs(vim.diagnostic.get(main)) do
      if d.message == private then return d end
    end
  end
  check(vim.wait(timeout, function() return broken() ~= nil end),
        'no diagnostic in Main.vj: ' .. vim.inspect(vim.diagnostic.get(main)))
  check(broken().lnum == 4, 'wrong diagnostic in Main.vj: ' .. vim.inspect(broken()))

  vim.lsp.get_client_by_id(client_id).stop()
  vim.fn.delete(folder, 'rf')
end

local ok, problem = pcall(function()
  run()
  names()
  encodings()
  vjass()
end)
if ok then
  io.stdout:write('Neovim test passed\n')
  vim.cmd('qall!')
else
  io.stderr:write('Neovim test failed: ' .. tostring(problem) .. '\n')
  vim.cmd('cquit 1')
end
