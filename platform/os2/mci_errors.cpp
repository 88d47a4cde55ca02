// mciGetErrorString: the texts of the errors this multimedia system gives.
#include <cstdio>

#include "platform/os2/mmpm.h"

// Turns an error code into its text by searching a fixed table. A code that is not in the table
// still succeeds and gives a text with its number.
struct ErrorText {
    ULONG Code;
    const char* Text;
};

static constexpr ErrorText Texts[] = {
    {MCIERR_SUCCESS, "The command completed successfully."},
    {MCIERR_INVALID_DEVICE_ID, "The device ID is not valid."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The command is not recognized."},
    {MCIERR_OUT_OF_MEMORY, "There is not enough memory for the command."},
    {MCIERR_DEVICE_OPEN, "The device is already open."},
    {MCIERR_MISSING_PARAMETER, "A required parameter is missing."},
    {MCIERR_UNSUPPORTED_FLAG, "A flag is not supported by this device."},
    {MCIERR_INVALID_BUFFER, "The buffer is not valid."},
    {MCIERR_UNSUPP_FORMAT_MODE, "The audio format is not supported."},
    {MCIERR_CANNOT_LOAD_DRIVER, "The device driver cannot be loaded."},
};

ULONG mciGetErrorString(ULONG error, char* text, USHORT length) {
    // At least one byte of room is needed, for the terminating zero.
    if (text == nullptr || length == 0) return MCIERR_MISSING_PARAMETER;
    const char* found = nullptr;
    for (const ErrorText& t : Texts)
        if (t.Code == error) found = t.Text;
    if (found == nullptr) {
        // snprintf cuts the text to fit and still terminates it: with a length of 10, error 42
        // gives "Unknown e".
        std::snprintf(text, length, "Unknown error %u.", static_cast<unsigned>(error));
        return MCIERR_SUCCESS;
    }
    std::snprintf(text, length, "%s", found);
    return MCIERR_SUCCESS;
}
