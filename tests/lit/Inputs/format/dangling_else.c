/* The first else pairs with the inner if, the second with the outer. */
if (1) if (2) return 3 else return 4 else if (5) return 6
