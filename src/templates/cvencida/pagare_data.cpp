#include "templates/cvencida/pagare_data.hpp"

#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "templates/common/data_view.hpp"
#include "templates/common/numbers.hpp"
#include "templates/common/words.hpp"
#include "templates/cvencida/pagare_fecha.hpp"

namespace cvencida {
namespace {

// "nombres paterno materno", trimmed at the ends only: an empty middle part
// leaves its double blank.
std::string nombreCompleto(const common::DataView& v, std::string_view nombres,
                           std::string_view paterno, std::string_view materno) {
  std::string s = v.textAt(nombres) + " " + v.textAt(paterno) + " " + v.textAt(materno);
  return std::string(base::TrimSpace(s));
}

// "calle, villa, departamento", trimmed; the separators of empty parts stay.
std::string domicilio(const common::DataView& v, std::string_view prefix) {
  std::string p(prefix);
  std::string s = v.textAt(p + ".calleNumero") + ", " + v.textAt(p + ".villaPoblacion") + ", " +
                  v.textAt(p + ".departamento");
  return std::string(base::TrimSpace(s));
}

std::string cifras(const common::Value& monto) { return common::FormatAmountCL(monto, "", 0); }

Aval leerAval(const json::Value& elemento) {
  common::DataView v(elemento);
  return Aval{
      .nombre = v.textAt("aval.nombrecliente"),
      .domicilio = domicilio(v, "direccion"),
      .rut = common::FormatRUT(v.valueAt("aval.rutAval"), v.valueAt("aval.cliDigitoVerificador")),
  };
}

void leerPlan(const common::DataView& v, PagareData* p) {
  // Without a plan object the amounts count as zero, so the sum still reads "0".
  const common::Value zero(0.0);
  bool hay_plan = v.valueAt("detallePlan").is_object();
  const common::Value& saldo = hay_plan ? v.valueAt("detallePlan.nuevoSaldo") : zero;
  const common::Value& cuota = hay_plan ? v.valueAt("detallePlan.valorcuota") : zero;
  p->monto_cifras = cifras(saldo);
  p->monto_palabras = common::AmountToWordsDesc(saldo, "");
  p->valor_cuota = cifras(cuota);
  p->numero_cuotas = v.textAt("detallePlan.numerocuotas");
  p->tasa_interes = v.textAt("detallePlan.tasaInteres");
}

void leerCliente(const common::DataView& v, PagareData* p) {
  p->comuna = v.textAt("direccionCliente.descripcionComuna");
  p->domicilio_cliente = domicilio(v, "direccionCliente");
  p->nombre_cliente =
      nombreCompleto(v, "cliente.nombres", "cliente.apellidoPaterno", "cliente.apellidoMaterno");
  // The line needs both texts, but the RUT is formatted from the values: the text
  // form of a number of seven or more digits is in exponent form, and its dot
  // would read as a thousands separator, giving a different number.
  if (!v.textAt("cliente.rutx").empty() && !v.textAt("cliente.dvx").empty()) {
    p->rut_cliente = common::FormatRUT(v.valueAt("cliente.rutx"), v.valueAt("cliente.dvx"));
  }
  std::string representante = nombreCompleto(
      v, "representante.nombre", "representante.apellidoPaterno", "representante.apellidoMaterno");
  if (!representante.empty()) {
    p->representante = Representante{
        .nombre = representante,
        .rut = common::FormatRUT(v.valueAt("representante.rut"), v.valueAt("representante.dv")),
    };
  }
}

}  // namespace

PagareData ReadPagareData(const json::Value& data) {
  common::DataView v(data);
  PagareData p;
  p.numero = v.textAtFirst({"numeroOperacion", "numero_operacion"});
  p.fecha_palabras = fechaPalabra(v.textAtFirst({"fechaSis", "fecha_sis"}));
  leerPlan(v, &p);
  leerCliente(v, &p);
  const common::Value& avales = v.valueAt("avalDireccion");
  if (avales.is_array()) {
    for (const json::Value& elemento : avales) {
      if (elemento.is_object()) p.avales.push_back(leerAval(elemento));
    }
  }
  return p;
}

}  // namespace cvencida
