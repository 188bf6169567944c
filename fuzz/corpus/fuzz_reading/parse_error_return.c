/* A valid return, then one with a name in the constant's place. */
return 1
return x
