if 1 return 2
retrun 3;
if (1 if (2) return 3
esle return 4
return 1;else return 2
/* c */ return 1 // x
# y
