#pragma once
// A store server of the build on 127.0.0.1 at a free port, on a thread of its
// own, with the routes the test gives; stopped when the object goes.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "rede/servidor.hpp"

namespace balcora::teste {

class ServidorDeTeste {
public:
    ServidorDeTeste(const rede::IdentidadeRede& id, rede::Rotas rotas, rede::Prazos prazos = {}) {
        auto s = rede::ligar_servidor_tls(io_.get_executor(), 0, id, std::move(rotas), std::move(prazos));
        if (s) servidor_ = *s;
        fio_ = std::thread([this] { io_.run(); });
    }
    ~ServidorDeTeste() {
        servidor_.reset();
        trabalho_.reset();
        io_.stop();
        fio_.join();
    }
    ServidorDeTeste(const ServidorDeTeste&) = delete;
    ServidorDeTeste& operator=(const ServidorDeTeste&) = delete;

    bool ligado() const { return servidor_ != nullptr; }
    rede::ServidorRodando& operator*() { return *servidor_; }
    rede::ServidorRodando* operator->() { return servidor_.get(); }
    std::string endereco() const { return "127.0.0.1:" + std::to_string(servidor_->porta()); }

private:
    boost::asio::io_context io_;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> trabalho_{
        boost::asio::make_work_guard(io_)};
    std::thread fio_;
    std::shared_ptr<rede::ServidorRodando> servidor_;
};

}  // namespace balcora::teste
