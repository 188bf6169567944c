" Vim syntax file for minicc's language, token by token as its lexer reads
" bytes: for editors that do not ask minicc-lsp for semantic tokens.
if exists('b:current_syntax')
  finish
endif

syn case match

" Names are matched whole, so that a keyword, digits or an invalid byte
" never starts inside one ('returns', 'x42'). The patterns spell out ASCII
" instead of using 'iskeyword' or \w, which take in letters outside ASCII
" that the lexer rejects.
syn match miniccIdentifier /[A-Za-z_][A-Za-z0-9_]*/
" Defined after the name, so that of the two starting at one byte the
" keyword wins, and only where the whole name is the keyword.
syn match miniccKeyword /\%(int\|void\|return\|if\|else\)[A-Za-z0-9_]\@!/
syn match miniccNumber /[0-9]\+[A-Za-z0-9_]\@!/
syn match miniccDelimiter /[(){};]/
" Any other byte is an invalid token, and so are digits run straight into a
" letter or '_' (the '42' of '42abc'; 'abc' is a name).
syn match miniccInvalid /[^ \t\r(){};A-Za-z0-9_]/
syn match miniccInvalid /[0-9]\+\ze[A-Za-z_]/

hi def link miniccIdentifier Identifier
hi def link miniccKeyword Keyword
hi def link miniccNumber Number
hi def link miniccDelimiter Delimiter
hi def link miniccInvalid Error

let b:current_syntax = 'minicc'
