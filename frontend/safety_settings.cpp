/*
 * Defines a settings record that starts out as the defaults.
 */
#include "frontend/safety_settings.h"

SafetySettings safety_settings = kDefaultSafetySettings;
