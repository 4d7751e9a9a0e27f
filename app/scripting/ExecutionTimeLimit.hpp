// The execution time limit of a JavaScriptCore context group (its watchdog). The library exports
// these functions but leaves them out of its public headers, so they are declared here.
#pragma once

#include <JavaScriptCore/JavaScript.h>

extern "C" {

// Asked on the script's own thread once the script has used `limit` seconds of processor time
// since the limit was set; true ends the script with an exception that no JavaScript handler can
// catch, false lets it go on. Letting it go on does not start a new period: set the limit again
// for that.
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);

JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void* context);
JS_EXPORT void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
}
