// Running another program on Windows: CreateProcess naming the program
// itself, never cmd.exe, so no argument is ever parsed as a command.  The
// command line is quoted by the rules the Microsoft C run-time uses to
// split it again, so every argument arrives as it was given.  Standard
// input and output are NUL, standard error is ours.  The program runs in
// a job object that ends everything in it when it is closed: at the time
// limit, and when the program has ended, nothing it started runs on.
#include "host/windows/winio.h"

namespace winio {

// One argument as the C run-time reads it back: quoted when it holds
// blanks or quotes (or is empty); backslashes are doubled only where they
// come before a quote, the closing one included.
static std::string quoted(const char* arg) {
    std::string a = arg;
    if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : a) {
        if (c == '\\') {
            slashes++;
            continue;
        }
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    out += '"';
    return out;
}

std::string command_line(const char* const argv[]) {
    std::string line;
    for (int i = 0; argv[i]; i++) {
        if (i) line += ' ';
        line += quoted(argv[i]);
    }
    return line;
}

}  // namespace winio

namespace {

using winio::Handle;

HANDLE inheritable_null() {
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                       0, nullptr);
}

// An inheritable copy of our standard error, or of nul when there is none.
HANDLE inheritable_stderr(HANDLE nul) {
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE self = GetCurrentProcess();
    HANDLE copy = nullptr;
    if (err && err != INVALID_HANDLE_VALUE && DuplicateHandle(self, err, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    if (DuplicateHandle(self, nul, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return copy;
    return INVALID_HANDLE_VALUE;
}

HANDLE killing_job() {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info = {};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// Only the two handles meant for the program are inherited, whatever
// else this process holds open as inheritable.
struct HandleList {
    std::vector<char> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    HANDLE handles[2];
    bool set(HANDLE a, HANDLE b) {
        handles[0] = a;
        handles[1] = b;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage.resize(size);
        list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            list = nullptr;
            return false;
        }
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles, nullptr,
                                       nullptr)) {
            DeleteProcThreadAttributeList(list);
            list = nullptr;
            return false;
        }
        return true;
    }
    ~HandleList() {
        if (list) DeleteProcThreadAttributeList(list);
    }
};

int exit_status(HANDLE process) {
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) return -1;
    // An exception (0xC0000005 and the like) ended it: like a signal.
    return code >= 0xC0000000u ? -1 : static_cast<int>(code);
}

}  // namespace

int host_run(const char* const argv[], int timeout_s) {
    if (!argv || !argv[0] || !argv[0][0]) return -1;
    // CreateProcess needs the exact file: no search along PATH, no ".exe"
    // added, and never a folder or a device.
    std::string program;
    if (!winio::resolve_existing(argv[0], winio::Want::Regular, true, program)) return -1;
    Handle nul(inheritable_null());
    if (!nul.valid()) return -1;
    Handle err(inheritable_stderr(nul.get()));
    if (!err.valid()) return -1;
    Handle job(killing_job());
    if (!job.valid()) return -1;

    STARTUPINFOEXA si = {};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = nul.get();
    si.StartupInfo.hStdOutput = nul.get();
    si.StartupInfo.hStdError = err.get();
    HandleList inherit;
    DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW;
    if (inherit.set(nul.get(), err.get())) {
        si.lpAttributeList = inherit.list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    std::string line = winio::command_line(argv);
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back('\0');
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &si.StartupInfo, &pi))
        return -1;
    Handle process(pi.hProcess), thread(pi.hThread);
    // Started suspended, so that it is in the job before it can start
    // anything of its own.
    bool in_job = AssignProcessToJobObject(job.get(), process.get()) != 0;
    ResumeThread(thread.get());
    DWORD limit = timeout_s > 0 ? static_cast<DWORD>(timeout_s) * 1000u : INFINITE;
    if (WaitForSingleObject(process.get(), limit) != WAIT_OBJECT_0) {
        if (in_job) TerminateJobObject(job.get(), 1);
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
        return -1;
    }
    return exit_status(process.get());
}
