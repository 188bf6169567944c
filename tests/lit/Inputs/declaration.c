/* One initialized int declaration, with neither a return nor an if. */
int x = 1;
