#pragma once

// Texts shown by the normalisation, calibration and range rules. They are the program's own
// wording; keep them character for character (line breaks included), scripts and operators match
// on them.

// Refusing an edited equation cell.
inline constexpr char MSG_INVALID_TEMPERATURE_EQUATION[] =
    "Invalid temperature calibration equation:\nThe equation must contain 2 decimal numbers separated by "
    "semicolons.";
inline constexpr char MSG_INVALID_EQUATION[] =
    "Invalid calibration equation:\nThe equation must contain 3 decimal numbers separated by "
    "semicolons.\n(eg: 0.195700; 0.404000; 0.028520)";

// Applying the configuration page: a row whose water count is not below its air count.
inline constexpr char MSG_WATER_NOT_BELOW_AIR[] =
    "A water normalization value is greater than\nor equal to the corresponding air normalization value.\n";

// After a probe was read or a configuration file restored (information only).
inline constexpr char MSG_PROBE_NOT_NORMALISED[] =
    "The probe is not normalized correctly. Air counts must be higher than water counts.";

// Applying the configuration page with rows outside the configured ranges (OK/Cancel).
inline constexpr char MSG_COUNTS_OUT_OF_RANGE[] =
    "Air or water counts are outside expected ranges!\nContinue with these values?";
inline constexpr char MSG_SF_RANGE_ERROR[] =
    "Air and water counts cause a SF range error!\nContinue with these values?";

// Asked before a Tamlet probe normalises all its moisture and salinity sensors (OK/Cancel).
inline constexpr char MSG_CONFIRM_AIR_NORMALISATION[] =
    "The probe will perform air normalization of all moisture and salinity sensors.\n\nThis action "
    "cannot be undone.\n\nDo you want to continue?";
inline constexpr char MSG_CONFIRM_WATER_NORMALISATION[] =
    "The probe will perform water normalization of all moisture and salinity sensors.\n\nThis action "
    "cannot be undone.\n\nDo you want to continue?";

// Question before a probe normalises itself against air (bAir) or water.
inline constexpr const char* NormalisationQuestion(bool bAir) {
    return bAir ? MSG_CONFIRM_AIR_NORMALISATION : MSG_CONFIRM_WATER_NORMALISATION;
}
