" minicc source files: *.mcc. Vim's and Neovim's own detection has no rule
" for .mcc (unlike .mc, taken by m4 and MS message files), and setfiletype
" leaves a type already set alone.
au BufRead,BufNewFile *.mcc setfiletype minicc
