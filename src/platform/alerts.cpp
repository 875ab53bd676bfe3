#include "platform/alerts.h"

#include <cstdio>



// Placeholder until the string table and the message boxes exist: the loader
// finds nothing and the alert goes to standard error.
int loadEditionString(int, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
}

void alertById(int id) {
    std::fprintf(stderr, "alert %d\n", id);
}


