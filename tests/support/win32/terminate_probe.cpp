// A console program made as the checker is, which raises what no handler takes, so that the Wine
// tests see how std::terminate ends a console program of the project.
int wmain() { throw 1; }
