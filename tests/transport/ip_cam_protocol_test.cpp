// The IP camera's addresses, chip identity texts, and replies no camera model sends.
#include "transport/ip_cam_protocol.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>

#include "base/clock.h"
#include "base/logger.h"
#include "platform/tuning_lock.h"
#include "support/recorders.h"
#include "support/table_row.h"
#include "transport/ip_cam_vendor_cmd.h"
#include "transport/mock_usb.h"

namespace orbisk {
namespace {

using test::Bytes;

TEST(IpCamProtocolTest, TheHostComesFromTheAuthorityOfAnRtspAddress) {
    struct Case {
        const char* address;
        const char* host;  // null: refused
    };
    const Case cases[] = {
        {"rtsp://192.168.1.10:554/stream", "192.168.1.10"},
        {"rtsp://cam.local:8554", "cam.local"},
        {"rtsp://admin:secret@10.0.0.7:554/h264", "10.0.0.7"},
        {"rtsp://10.0.0.7:554/path:with:colons", "10.0.0.7"},
        {"rtsp://[fe80::1]:554/live", "[fe80::1]"},
        {"RTSP://10.0.0.8:554/", "10.0.0.8"},
        {"rtsp://10.0.0.7/stream", nullptr},
        {"rtsp://[fe80::1]/live", nullptr},
        {"rtsp://:554/x", nullptr},
        {"http://10.0.0.7:80/", nullptr},
        {"rtsp:/", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        TRACE_ROW(cases, c);
        std::string host, reason;
        const bool ok = ipcam::HostOfAddress(c.address, &host, &reason);
        EXPECT_EQ(ok, c.host != nullptr) << c.address << ": " << reason;
        if (ok) {
            EXPECT_EQ(host, c.host) << c.address;
        }
    }
    std::string host, reason;
    ipcam::HostOfAddress("rtsp://10.0.0.7/stream", &host, &reason);
    EXPECT_EQ(reason, "RTSP address is wrong!");
}

TEST(IpCamProtocolTest, ChipIdentityTextIsOneToFourHexDigits) {
    struct Case {
        std::string text;
        int word;  // -1: not a chip identity
    };
    const Case cases[] = {
        {"6363", 0x6363},
        {"c010", 0xC010},
        {"0x147", 0x0147},
        {std::string("3901\0\0\0", 7), 0x3901},
        {"7507 \n", 0x7507},
        {"", -1},
        {"0x", -1},
        {"12345", -1},
        {"63g3", -1},
        {std::string("12\0x", 4), -1},
        {std::string(17, '1'), -1},
    };
    for (const Case& c : cases) {
        TRACE_ROW(cases, c);
        uint16_t word = 0;
        const bool ok = ipcam::ParseChipIdentityText(
            reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), &word);
        EXPECT_EQ(ok, c.word >= 0) << c.text;
        if (ok) {
            EXPECT_EQ(word, c.word) << c.text;
        }
    }
}

// A connection that answers with scripted bytes, as TCP may deliver them.
class ScriptedNetwork : public TcpNetwork {
  public:
    std::unique_ptr<TcpConnection> Connect(const std::string&, uint16_t, uint32_t,
                                           TcpError*) override {
        ++connects;
        return std::make_unique<Scripted>(this);
    }
    std::unique_ptr<TcpListener> Listen(const std::string&, uint16_t, TcpError*) override {
        return nullptr;
    }
    std::deque<uint8_t> replies;
    std::vector<uint8_t> sent;
    int connects = 0;

  private:
    class Scripted : public TcpConnection {
      public:
        explicit Scripted(ScriptedNetwork* network) : network_(network) {}
        int SendAll(const uint8_t* data, size_t length, uint32_t) override {
            network_->sent.insert(network_->sent.end(), data, data + length);
            return 0;
        }
        int Receive(uint8_t* buffer, size_t capacity, uint32_t, size_t* received) override {
            // At most 3 bytes a time; nothing left reads as the camera hanging up.
            *received = 0;
            while (*received < capacity && *received < 3 && !network_->replies.empty()) {
                buffer[(*received)++] = network_->replies.front();
                network_->replies.pop_front();
            }
            return 0;
        }
        void Shutdown() override {}

      private:
        ScriptedNetwork* network_;
    };
};

class IpCamRepliesTest : public ::testing::Test {
  protected:
    IpCamRepliesTest() : lock_name_("orbisk-test-replies-" + std::to_string(getpid())) {}
    ~IpCamRepliesTest() override { RemoveDeviceLock(lock_name_); }

    void Reply(uint16_t command, uint32_t length, const std::string& data = "") {
        uint8_t header[12];
        ipcam::EncodeHeader({command, 0, 0, length}, header);
        network_.replies.insert(network_.replies.end(), header, header + 12);
        for (uint8_t b : Bytes(data)) network_.replies.push_back(b);
    }

    std::string lock_name_;
    VirtualClock clock_;
    test::RecordingLogSink log_;
    Logger logger_{clock_, &log_};
    ScriptedNetwork network_;
    CIpCamVendorCmd ip_{"rtsp://10.1.2.3:554/", network_, logger_, OpenTuningLock(lock_name_)};
};

TEST_F(IpCamRepliesTest, LengthsFromTheNetworkAreCheckedBeforeUse) {
    std::vector<uint8_t> big(1 << 20, 0xEE);
    uint32_t len = static_cast<uint32_t>(big.size());
    // More than any reply of the camera, though the caller's buffer would hold it.
    Reply(10, ipcam::kMaxReplyData + 1);
    EXPECT_EQ(ip_.IpCamGet10(big.data(), &len), kIpTransportFailure);
    EXPECT_EQ(big[0], 0xEE);
    EXPECT_TRUE(log_.Contains("announces 524801 bytes, more than 524800"));
    EXPECT_FALSE(ip_.connected());

    struct Case {
        const char* what;
        std::function<HResult()> run;
        uint16_t command;
        uint32_t length;
        std::string data;
    };
    uint32_t number = 0;
    uint8_t byte = 0;
    uint8_t bytes[8] = {};
    const Case cases[] = {
        {"a 32-bit value of 5 bytes", [&] { return ip_.IpCamGet20(1, &number); }, 20, 5,
         "01 02 03 04 05"},
        {"command 16 without its value", [&] { return ip_.IpCamGet16(&byte); }, 16, 0, ""},
        {"a register read short of its data",
         [&] { return ip_.ReadMem(0x10, 4, bytes, nullptr, nullptr); }, 6, 10,
         "81 00 00 04 00 00 10 00 01 02"},
        {"a set answered with more than it sent", [&] { return ip_.IpCamCommand17(1); }, 17, 2,
         "01 02"},
        {"a reply cut short", [&] { return ip_.IpCamGet12(bytes, 8); }, 12, 6, "41 42"},
    };
    for (const Case& c : cases) {
        TRACE_ROW(cases, c);
        network_.replies.clear();
        Reply(c.command, c.length, c.data);
        const int connects = network_.connects;
        EXPECT_EQ(c.run(), kIpTransportFailure) << c.what;
        EXPECT_FALSE(ip_.connected()) << c.what;
        EXPECT_EQ(network_.connects, connects + 1) << c.what;
    }
    // Within bounds: a 3-byte number is read as little-endian.
    network_.replies.clear();
    Reply(20, 3, "01 02 03");
    ASSERT_EQ(ip_.IpCamGet20(1, &number), kOk);
    EXPECT_EQ(number, 0x030201u);
}

}  // namespace
}  // namespace orbisk
