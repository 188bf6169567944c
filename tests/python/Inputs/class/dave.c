/* A return of a name, then an else with no if. */
return x
else return 4
