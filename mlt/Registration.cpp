// What MLT finds when it scans its module folder: one producer, "qivo".

#include <framework/mlt.h>

#include "mlt/QivoProducer.h"

namespace {

void* CreateQivo(mlt_profile profile, mlt_service_type, const char*, const void* resource) {
    return qivo_mlt::QivoProducer::Create(profile, static_cast<const char*>(resource));
}

}  // namespace

// Everything else in the module stays hidden.
extern "C" __attribute__((visibility("default"))) MLT_REPOSITORY {
    MLT_REGISTER(mlt_service_producer_type, "qivo", CreateQivo);
}
