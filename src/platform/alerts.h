#pragma once
// Alerts by string id, string loading, the refusal beep and the cancel poll.



// Loads string 'id' of the string table into buffer (at most size characters
// with the terminator). Returns the number of characters copied; 0 and an
// empty buffer for a missing id.
int loadEditionString(int id, char* buffer, int size);

// One beep and the text of the id in a box with only an OK button.
void alertById(int id);


