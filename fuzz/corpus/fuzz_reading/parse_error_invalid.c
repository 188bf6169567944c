/* Two returns, then a # that can start no token. */
return 1
return 2 # 3
