#include "tools/type/encodepool.hpp"

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <new>
#include <thread>

#include "platform/screen/snapshot.hpp"

namespace typetool {

std::size_t default_encoders()
{
    // The cores this process may run on, which a container or taskset
    // can make fewer than the machine's.
    cpu_set_t allowed;
    std::size_t cores = std::thread::hardware_concurrency();
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<std::size_t>(CPU_COUNT(&allowed));
    return cores <= 1 ? 0 : std::min<std::size_t>(cores, 8);
}

// A worker needs little stack (the compressor's state is on the heap), and
// a small one keeps the threads' address space small under a memory limit.
constexpr std::size_t worker_stack = 512 << 10;

EncodePool::EncodePool(std::size_t workers)
{
    pthread_attr_t attributes;
    const bool sized = pthread_attr_init(&attributes) == 0;
    if (sized)
        pthread_attr_setstacksize(&attributes, worker_stack);
    // Every signal goes to the drawing thread, never to a worker: the
    // whole-file writer's handler, which removes a half-written file, then
    // runs on the thread that holds the signals while that file changes.
    threads_.reserve(workers);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (std::size_t i = 0; i < workers; ++i) {
        pthread_t thread;
        // A machine short of threads or address space: the ones that did
        // start are enough, and with none the caller's thread encodes.
        if (pthread_create(&thread, sized ? &attributes : nullptr, start, this) != 0)
            break;
        threads_.push_back(thread);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (sized)
        pthread_attr_destroy(&attributes);
    limit_ = threads_.size() + 2;
}

EncodePool::~EncodePool()
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        waiting_.clear();
    }
    wanted_.notify_all();
    for (const pthread_t thread : threads_)
        pthread_join(thread, nullptr);
}

void* EncodePool::start(void* pool)
{
    static_cast<EncodePool*>(pool)->work();
    return nullptr;
}

bool EncodePool::has_room() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return jobs_.size() < limit_;
}

void EncodePool::submit(const platform::Framebuffer& screen)
{
    auto job = std::make_unique<Job>();
    job->screen = std::make_unique<const platform::Framebuffer>(screen);
    Job* const added = job.get();
    {
        const std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back(std::move(job));
        if (!threads_.empty())
            waiting_.push_back(added);
    }
    if (threads_.empty()) {
        encode(added);
        added->done = true;
        return;
    }
    wanted_.notify_one();
}

std::size_t EncodePool::pending() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return jobs_.size();
}

bool EncodePool::front_ready() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return !jobs_.empty() && jobs_.front()->done;
}

EncodePool::Result EncodePool::take()
{
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold, [this] { return jobs_.front()->done; });
    const std::unique_ptr<Job> job = std::move(jobs_.front());
    jobs_.pop_front();
    return std::move(job->result);
}

void EncodePool::work()
{
    for (;;) {
        Job* job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wanted_.wait(hold, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                return;
            job = waiting_.front();
            waiting_.pop_front();
        }
        encode(job);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            job->done = true;
        }
        finished_.notify_all();
    }
}

void EncodePool::encode(Job* job)
{
    try {
        job->result.png = platform::encode_screen(*job->screen, &job->result.error);
    } catch (const std::bad_alloc&) {
        job->result.png.clear();
        job->result.error = "out of memory";
    }
    // The copy is done with: it need not wait for its turn to be written.
    job->screen.reset();
}

} // namespace typetool
