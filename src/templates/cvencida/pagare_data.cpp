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
std::string NombreCompleto(const common::DataView& v, std::string_view nombres,
                           std::string_view paterno, std::string_view materno) {
  std::string s = v.TextAt(nombres) + " " + v.TextAt(paterno) + " " + v.TextAt(materno);
  return std::string(base::TrimSpace(s));
}

// "calle, villa, departamento", trimmed; the separators of empty parts stay.
std::string Domicilio(const common::DataView& v, std::string_view prefix) {
  std::string p(prefix);
  std::string s = v.TextAt(p + ".calleNumero") + ", " + v.TextAt(p + ".villaPoblacion") + ", " +
                  v.TextAt(p + ".departamento");
  return std::string(base::TrimSpace(s));
}

std::string Cifras(const common::Value& monto) { return common::FormatAmountCL(monto, "", 0); }

Aval LeerAval(const json::Value& elemento) {
  common::DataView v(elemento);
  return Aval{
      .nombre = v.TextAt("aval.nombrecliente"),
      .domicilio = Domicilio(v, "direccion"),
      .rut = common::FormatRUT(v.ValueAt("aval.rutAval"), v.ValueAt("aval.cliDigitoVerificador")),
  };
}

void LeerPlan(const common::DataView& v, PagareData* p) {
  // Without a plan object the amounts count as zero, so the sum still reads "0".
  const common::Value zero(0.0);
  bool hay_plan = v.ValueAt("detallePlan").is_object();
  const common::Value& saldo = hay_plan ? v.ValueAt("detallePlan.nuevoSaldo") : zero;
  const common::Value& cuota = hay_plan ? v.ValueAt("detallePlan.valorcuota") : zero;
  p->monto_cifras = Cifras(saldo);
  p->monto_palabras = common::AmountToWordsDesc(saldo, "");
  p->valor_cuota = Cifras(cuota);
  p->numero_cuotas = v.TextAt("detallePlan.numerocuotas");
  p->tasa_interes = v.TextAt("detallePlan.tasaInteres");
}

void LeerCliente(const common::DataView& v, PagareData* p) {
  p->comuna = v.TextAt("direccionCliente.descripcionComuna");
  p->domicilio_cliente = Domicilio(v, "direccionCliente");
  p->nombre_cliente =
      NombreCompleto(v, "cliente.nombres", "cliente.apellidoPaterno", "cliente.apellidoMaterno");
  // The line needs both texts, but the RUT is formatted from the values: the text
  // form of a number of seven or more digits is in exponent form, and its dot
  // would read as a thousands separator, giving a different number.
  if (!v.TextAt("cliente.rutx").empty() && !v.TextAt("cliente.dvx").empty()) {
    p->rut_cliente = common::FormatRUT(v.ValueAt("cliente.rutx"), v.ValueAt("cliente.dvx"));
  }
  std::string representante = NombreCompleto(
      v, "representante.nombre", "representante.apellidoPaterno", "representante.apellidoMaterno");
  if (!representante.empty()) {
    p->representante = Representante{
        .nombre = representante,
        .rut = common::FormatRUT(v.ValueAt("representante.rut"), v.ValueAt("representante.dv")),
    };
  }
}

}  // namespace

PagareData ReadPagareData(const json::Value& data) {
  common::DataView v(data);
  PagareData p;
  p.numero = v.TextAtFirst({"numeroOperacion", "numero_operacion"});
  p.fecha_palabras = FechaPalabra(v.TextAtFirst({"fechaSis", "fecha_sis"}));
  LeerPlan(v, &p);
  LeerCliente(v, &p);
  const common::Value& avales = v.ValueAt("avalDireccion");
  if (avales.is_array()) {
    for (const json::Value& elemento : avales) {
      if (elemento.is_object()) p.avales.push_back(LeerAval(elemento));
    }
  }
  return p;
}

}  // namespace cvencida
