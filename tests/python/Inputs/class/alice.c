/* One if with both branches, spread over four lines. */
if (1)
    return 2
else
    return 3
