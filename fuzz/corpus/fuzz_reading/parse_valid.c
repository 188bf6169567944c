/* Valid statements only, with an else and a tab-indented nested if. */
return 0
if (1) return 2 else return 3
	if (4)
		if (5) return 6
