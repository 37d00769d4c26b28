/*
 * Keeps a producer's in and out below its length. A listener on property changes passes only in
 * and out to Clamp, which sets a value at or beyond the length back to the last frame.
 */
#include "mlt/InOutClamp.h"

#include <cstring>

namespace qivo_mlt {

void InOutClamp::Watch(mlt_producer producer) {
    // MLT's listeners take their data untyped.
    mlt_events_listen(MLT_PRODUCER_PROPERTIES(producer), producer, "property-changed",
                      [](mlt_properties, void* producer, mlt_event_data data) {
                          OnPropertyChanged(static_cast<mlt_producer>(producer), mlt_event_data_to_string(data));
                      });
}

void InOutClamp::OnPropertyChanged(mlt_producer producer, const char* name) {
    if (name && (std::strcmp(name, "in") == 0 || std::strcmp(name, "out") == 0)) Clamp(producer, name);
}

void InOutClamp::Clamp(mlt_producer producer, const char* name) {
    mlt_properties properties = MLT_PRODUCER_PROPERTIES(producer);
    const mlt_position length = mlt_properties_get_position(properties, "length");
    const mlt_position value = mlt_properties_get_position(properties, name);
    // A length of 0 or less leaves every value alone. With a length of 100, an out of 150 becomes
    // 99, while an out of 99 is kept.
    if (length <= 0 || value < length) return;
    const mlt_position last = length - 1;
    mlt_log_warning(MLT_PRODUCER_SERVICE(producer),
                    "%s %d is beyond the clip's end: the clip has %d frames, 0 to %d; %s %d is used\n", name, value,
                    length, last, name, last);
    // Changing it again calls this again, which then finds it in range.
    mlt_properties_set_position(properties, name, last);
}

}  // namespace qivo_mlt
