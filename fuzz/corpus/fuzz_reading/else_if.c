/* An else-if chain; the last else belongs to if (2), since if (3) already has one. */
if (1)
    return 10
else if (2)
    if (3) return 30 else return 31
else
    return 0
