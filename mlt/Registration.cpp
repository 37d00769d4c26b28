// What MLT finds when it scans its module folder: one producer, "qivo", and where its
// description lies for `melt -query producer=qivo` and the editors' property panels.

#include <framework/mlt.h>

#include <string>

#include "mlt/QivoProducer.h"

namespace {

void* CreateQivo(mlt_profile profile, mlt_service_type, const char*, const void* resource) {
    return qivo_mlt::QivoProducer::Create(profile, static_cast<const char*>(resource));
}

// The description is read when it is asked for, from the module's folder of MLT's data, as
// MLT's own modules keep theirs.
mlt_properties Metadata(mlt_service_type, const char*, void* file) {
    const char* data = mlt_environment("MLT_DATA");
    if (!data) return nullptr;
    const std::string path = std::string(data) + "/qivo/" + static_cast<const char*>(file);
    return mlt_properties_parse_yaml(path.c_str());
}

}  // namespace

// Everything else in the module stays hidden.
extern "C" __attribute__((visibility("default"))) MLT_REPOSITORY {
    MLT_REGISTER(mlt_service_producer_type, "qivo", CreateQivo);
    MLT_REGISTER_METADATA(mlt_service_producer_type, "qivo", Metadata, const_cast<char*>("producer_qivo.yml"));
}
