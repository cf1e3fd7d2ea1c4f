/*
 * Stores three references; the caller must keep their objects alive throughout.
 */
#include "convert/engine/engine.h"

namespace convert {

Engine::Engine(const Environment& environment, EngineHost& engine_host, FileService& file_service)
    : env(environment), host(engine_host), files(file_service) {}

}  // namespace convert
