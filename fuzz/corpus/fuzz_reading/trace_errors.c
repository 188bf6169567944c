return 1 retrun 2
if (1 return 2 else return 3
if (2) { return 4 } else return 5;
int x
return 42abc if (1) if (2) return 6 esle return 7
// a comment
return x
if (1) if (2 return 3
else return 4
