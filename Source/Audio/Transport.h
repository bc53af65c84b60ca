#pragma once

#include "Model/TransportState.h"

/** The shared playback state that the device callback drives and the render path reads:
    the edit's `TransportState`, under the name the audio engine uses. Any thread; see
    Model/TransportState.h for each field's writers. */
using Transport = TransportState;
