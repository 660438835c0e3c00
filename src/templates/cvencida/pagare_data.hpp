#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/parse.hpp"

namespace cvencida {

// One guarantor of the note, its texts ready to print.
struct Aval {
  std::string nombre;
  std::string domicilio;
  std::string rut;
};

// A legal representative signing for the client.
struct Representante {
  std::string nombre;
  std::string rut;
};

// Everything the promissory note prints, read from the request's data object.
// Missing or malformed data gives empty texts, never an error.
struct PagareData {
  std::string numero;          // note number, trimmed
  std::string fecha_palabras;  // note date in words
  std::string monto_cifras;    // debt amount, "1.500.000"
  std::string monto_palabras;  // debt amount in words, no currency
  std::string numero_cuotas;
  std::string valor_cuota;  // instalment amount in figures
  std::string tasa_interes;
  std::string comuna;
  std::string nombre_cliente;
  std::string domicilio_cliente;
  std::optional<std::string> rut_cliente;      // only when number and check digit are given
  std::optional<Representante> representante;  // only when a name is given
  std::vector<Aval> avales;
};

PagareData ReadPagareData(const json::Value& data);

}  // namespace cvencida
