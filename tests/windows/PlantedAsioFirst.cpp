// Half of a planted fault: Asio before any header that brings <pthread.h>,
// so that Asio takes its Windows threads here.
#include <asio.hpp>

#include <chrono>

void WaitWithAsioFirst() {
  asio::io_context context;
  asio::steady_timer timer(context, std::chrono::milliseconds(1));
  timer.wait();
}
