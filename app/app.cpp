/*
 * Drives one Session from start to finish; when none starts, the status start() left becomes the
 * exit status.
 */
#include "app/app.hpp"

#include "app/session.hpp"

namespace zen::app {

int run(const Options& options) {
    int status = 0;
    std::unique_ptr<Session> session = Session::start(options, status);
    if (!session) return status;
    while (session->frame()) {
    }
    return session->finish();
}

}  // namespace zen::app
