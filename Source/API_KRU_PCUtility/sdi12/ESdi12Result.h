#pragma once

// Outcome of one SDI-12 command. Zero is success, so callers may test the result as a number.

enum ESdi12Result : int {
    SDI12_OK = 0,
    SDI12_NO_ANSWER = 1,    // port closed, write failed or no complete line after every attempt
    SDI12_BAD_ANSWER = 2,   // a line came but not in the expected form (address, length, index, numbers)
    SDI12_BAD_ARGUMENT = 3, // the command could not be written as asked; nothing was sent
    SDI12_PORT_LOST = 4,    // the port went away (a write failed, the line hung up)
};
