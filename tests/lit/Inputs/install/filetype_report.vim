" For each file named on the command line: its file type, its syntax and the
" syntax group under each byte of its first line that starts a run of one
" group, written to g:report_file. The same script runs in Vim and Neovim.
let s:report = []
for s:name in argv()
  execute 'edit' fnameescape(s:name)
  call add(s:report, fnamemodify(s:name, ':t') . ': filetype=' . &filetype
        \ . ' syntax=' . get(b:, 'current_syntax', ''))
  let s:line = getline(1)
  let s:last = ''
  for s:col in range(1, strlen(s:line))
    let s:group = synIDattr(synID(1, s:col, 1), 'name')
    if s:group !=# s:last
      call add(s:report, '  ' . s:col . ' ' . (s:group ==# '' ? '-' : s:group))
      let s:last = s:group
    endif
  endfor
endfor
call writefile(s:report, g:report_file)
qall!
